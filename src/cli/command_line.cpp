#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <new>

#include "capture/capture_reader.h"

struct CommandLine::Parser {
  CLI::App app;
  std::vector<std::string> operands;
  bool help = false;
  bool version = false;
  // What was declared, by name, to word the mistakes in the options.
  std::vector<std::string> flags;
  std::map<std::string, std::pair<std::vector<std::string>*, int>> options;

  // Parses `words`; the mistake that stops it, or "".
  std::string read(std::span<const char* const> words);
  // The mistake that CLI11 let through: an unknown option, an option short
  // of values; or "".
  std::string mistake_left() const;
};

namespace {

bool starts_with_dashes(std::string_view word) { return word.size() > 2 && word.starts_with("--"); }

std::string needs_values(std::string_view name, int count) {
  std::string mistake = "option ";
  mistake += name;
  mistake += count == 1 ? " needs a value." : " needs " + std::to_string(count) + " values.";
  return mistake;
}

}  // namespace

std::string CommandLine::Parser::read(std::span<const char* const> words) {
  try {
    app.parse(static_cast<int>(words.size()), words.data());
    return "";
  } catch (const CLI::ParseError& failure) {
    // The mistakes that CLI11 finds, in the companions' words, found again
    // by walking the words as CLI11 did; CLI11's own words for any other.
    for (std::size_t i = 1; i < words.size(); ++i) {
      std::string_view word = words[i];
      if (word == "--") break;
      if (!starts_with_dashes(word)) continue;
      std::size_t equals = word.find('=');
      std::string name(word.substr(0, equals));
      bool has_value = equals != std::string_view::npos;
      if (has_value && std::ranges::find(flags, name) != flags.end()) {
        return "option " + name + " takes no value.";
      }
      auto option = options.find(name);
      if (option == options.end()) continue;
      int count = option->second.second;
      std::size_t wanted = static_cast<std::size_t>(count) - (has_value ? 1 : 0);
      if (words.size() - 1 - i < wanted) return needs_values(name, count);
      i += wanted;
    }
    return failure.what();
  }
}

std::string CommandLine::Parser::mistake_left() const {
  for (const std::string& word : app.remaining()) {
    // The `--` that ended the options is kept among the extras.
    if (word != "--") return "unknown option \"" + word + "\".";
  }
  for (const auto& [name, option] : options) {
    // CLI11 lets the last option of the line have fewer values.
    if (option.first->size() % static_cast<std::size_t>(option.second) != 0) {
      return needs_values(name, option.second);
    }
  }
  return "";
}

CommandLine::CommandLine(const Companion& companion)
    : companion_(companion), parser_(std::make_unique<Parser>()) {
  CLI::App& app = parser_->app;
  app.name(std::string(companion.name));
  // The usage text is the companion's own; unknown options are told by run().
  app.set_help_flag();
  app.allow_extras();
  app.add_option("operands", parser_->operands);
  flag("--help", parser_->help);
  flag("--version", parser_->version);
}

CommandLine::~CommandLine() = default;

void CommandLine::flag(const std::string& name, bool& given) {
  // A flag takes no value: CLI11 would read "--safe=no" as "not safe".
  parser_->app.add_flag(name, given)->disable_flag_override();
  parser_->flags.push_back(name);
}

void CommandLine::option(const std::string& name, std::vector<std::string>& values, int count) {
  // Each time given, exactly `count` values, and every time kept: CLI11's
  // vectors otherwise take every word up to the next option.
  parser_->app.add_option(name, values)
      ->expected(count)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  parser_->options[name] = {&values, count};
}

CommandRun CommandLine::run(std::span<const char* const> args, const CommandBody& body) {
  try {
    std::string program(companion_.name);
    std::vector<const char*> words(args.begin(), args.end());
    if (words.empty()) words.push_back(program.c_str());

    std::string mistake = parser_->read(words);
    if (mistake.empty()) {
      if (parser_->help) return {STATUS_DONE, std::string(companion_.usage), ""};
      if (parser_->version) {
        return {STATUS_DONE, program + " (KORVAXEN) " KORVAXEN_VERSION "\n", ""};
      }
      mistake = parser_->mistake_left();
    }
    if (!mistake.empty()) return {STATUS_USAGE_ERROR, "", usage_with_mistake(companion_, mistake)};
    return body(parser_->operands);
  } catch (const UsageError& mistake) {
    return {STATUS_USAGE_ERROR, "", usage_with_mistake(companion_, mistake.what())};
  } catch (const CaptureError& failure) {
    return {STATUS_FAILED, "", failure.what()};
  } catch (const std::bad_alloc&) {
    return {STATUS_FAILED, "", "\nOut of memory\n"};
  }
}

std::string usage_with_mistake(const Companion& companion, std::string_view mistake) {
  std::string text(companion.name);
  text += ": ";
  text += mistake;
  text += "\n\n";
  text += companion.usage;
  return text;
}
