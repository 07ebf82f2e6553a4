#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <deque>
#include <map>
#include <new>

#include "capture/capture_reader.h"
#include "cli/operands.h"
#include "platform/messages.h"

struct CommandLine::Parser {
  CLI::App app;
  std::vector<std::string> operands;
  bool help = false;
  bool version = false;

  // An option as declared, in the order of declaration, which is the order
  // its mistakes are looked for in.
  struct Declared {
    std::string name;
    CLI::Option* option = nullptr;
    int count = 0;  // words each time given; 0 for a flag
    Repeat repeat = Repeat::ONCE;
    std::vector<std::string>* words = nullptr;  // null for a flag
    // Turns the words into the option's values; raises UsageError. May be
    // empty: the words are the values.
    std::function<void()> convert;
  };
  std::vector<Declared> declared;
  // The words of the options whose values are numbers, kept where they
  // stay put while more are declared.
  std::deque<std::vector<std::string>> typed_words;

  const Declared* find(std::string_view name) const {
    auto found = std::ranges::find(declared, name, &Declared::name);
    return found == declared.end() ? nullptr : &*found;
  }

  // Parses `words`; the mistake that stops it, or "".
  std::string read(std::span<const char* const> words);
  // The mistake that CLI11 let through: an unknown option, an option short
  // of values; or "".
  std::string mistake_left() const;
  // The first option given more than once that may not be, or whose value
  // is not what it takes, in the order of declaration. Raises UsageError.
  void check_options() const;
};

namespace {

bool starts_with_dashes(std::string_view word) { return word.size() > 2 && word.starts_with("--"); }

// A word that CLI11 never takes as a value: an option, or the `--` that
// ends them.
bool is_option_word(std::string_view word) { return word == "--" || starts_with_dashes(word); }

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
      std::string_view name = word.substr(0, equals);
      bool has_value = equals != std::string_view::npos;
      const Declared* option = find(name);
      if (option == nullptr) continue;
      if (option->count == 0) {
        if (has_value) return "option " + std::string(name) + " takes no value.";
        continue;
      }
      // CLI11 takes the words after it as its values up to the next option.
      std::size_t wanted = static_cast<std::size_t>(option->count) - (has_value ? 1 : 0);
      std::size_t given = 0;
      while (given < wanted && i + 1 + given < words.size() &&
             !is_option_word(words[i + 1 + given])) {
        ++given;
      }
      if (given < wanted) return needs_values(name, option->count);
      i += given;
    }
    return failure.what();
  }
}

std::string CommandLine::Parser::mistake_left() const {
  for (const std::string& word : app.remaining()) {
    // The `--` that ended the options is kept among the extras.
    if (word != "--") return "unknown option \"" + word + "\".";
  }
  for (const Declared& option : declared) {
    // CLI11 lets the last option of the line have fewer values.
    if (option.words != nullptr &&
        option.words->size() % static_cast<std::size_t>(option.count) != 0) {
      return needs_values(option.name, option.count);
    }
  }
  return "";
}

void CommandLine::Parser::check_options() const {
  for (const Declared& option : declared) {
    if (option.option == nullptr) continue;
    // A flag has a result each time it is given, an option `count` of them.
    std::size_t given =
        option.option->count() / static_cast<std::size_t>(std::max(option.count, 1));
    if (option.repeat == Repeat::ONCE && given > 1) {
      throw UsageError("option " + option.name + " is given more than once.");
    }
    if (option.convert) option.convert();
  }
}

CommandLine::CommandLine(const Companion& companion)
    : companion_(companion), parser_(std::make_unique<Parser>()) {
  CLI::App& app = parser_->app;
  app.name(std::string(companion.name));
  // The usage text is the companion's own; unknown options are told by run().
  app.set_help_flag();
  app.allow_extras();
  // Options begin with "--" on every system: on Windows CLI11 would also
  // take "/safe" for --safe, and a path that begins with a slash for an
  // unknown option.
  app.allow_windows_style_options(false);
  app.add_option("operands", parser_->operands);
  // Asked for, they are answered before anything else is looked at: given
  // twice is no mistake.
  parser_->app.add_flag("--help", parser_->help)->disable_flag_override();
  parser_->app.add_flag("--version", parser_->version)->disable_flag_override();
  parser_->declared.push_back({"--help", nullptr, 0, Repeat::MANY, nullptr, {}});
  parser_->declared.push_back({"--version", nullptr, 0, Repeat::MANY, nullptr, {}});
}

CommandLine::~CommandLine() = default;

void CommandLine::flag(const std::string& name, bool& given) {
  // A flag takes no value: CLI11 would read "--safe=no" as "not safe".
  CLI::Option* option = parser_->app.add_flag(name, given)->disable_flag_override();
  parser_->declared.push_back({name, option, 0, Repeat::ONCE, nullptr, {}});
}

void CommandLine::option(const std::string& name, std::vector<std::string>& values, int count,
                         Repeat repeat) {
  // Each time given, exactly `count` values, and every time kept: CLI11's
  // vectors otherwise take every word up to the next option.
  CLI::Option* option = parser_->app.add_option(name, values)
                            ->expected(count)
                            ->allow_extra_args(false)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  parser_->declared.push_back({name, option, count, repeat, &values, {}});
}

void CommandLine::numbers(const std::string& name, std::vector<std::uint32_t>& numbers,
                          NumberRange range, int count) {
  std::vector<std::string>& words = parser_->typed_words.emplace_back();
  option(name, words, count);
  parser_->declared.back().convert = [name, range, &words, &numbers] {
    for (const std::string& word : words) {
      numbers.push_back(number_value(name, word, range.least, range.most));
    }
  };
}

void CommandLine::sector_lists(const std::string& name, std::vector<std::uint16_t>& numbers) {
  std::vector<std::string>& words = parser_->typed_words.emplace_back();
  option(name, words, 1, Repeat::MANY);
  parser_->declared.back().convert = [name, &words, &numbers] {
    numbers = ::sector_lists(name, words);
  };
}

CommandRun CommandLine::run(std::span<const char* const> args, const CommandBody& body) {
  try {
    std::string program(companion_.name);
    std::vector<const char*> words(args.begin(), args.end());
    if (words.empty()) words.push_back(program.c_str());

    std::string mistake = parser_->read(words);
    if (mistake.empty()) {
      if (parser_->help) return {STATUS_DONE, companion_.usage(), ""};
      if (parser_->version) {
        return {STATUS_DONE, program + " (KORVAXEN) " KORVAXEN_VERSION "\n", ""};
      }
      mistake = parser_->mistake_left();
    }
    if (!mistake.empty()) return {STATUS_USAGE_ERROR, "", usage_with_mistake(companion_, mistake)};
    parser_->check_options();
    return body(parser_->operands);
  } catch (const UsageError& mistake) {
    return {STATUS_USAGE_ERROR, "", usage_with_mistake(companion_, mistake.what())};
  } catch (const CaptureError& failure) {
    return {STATUS_FAILED, "", failure.what()};
  } catch (const std::bad_alloc&) {
    return {STATUS_FAILED, "", std::string(OUT_OF_MEMORY_MESSAGE)};
  }
}

std::string usage_with_mistake(const Companion& companion, std::string_view mistake) {
  std::string text(companion.name);
  text += ": ";
  text += mistake;
  text += "\n\n";
  text += companion.usage();
  return text;
}
