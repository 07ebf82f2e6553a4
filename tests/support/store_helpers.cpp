/*
 * Turns batches and stores into printable text that tests can compare, and checks a store's links.
 * All captured text goes through visible(), so control bytes and quotes cannot blur the layout of
 * a line. describe_store shows what a walk along the lists meets, while verify_store checks what
 * such a walk would miss, such as back links, tails and the index.
 */
#include "support/store_helpers.h"

#include <cstdio>
#include <set>

#include "store/sector_batch.h"

std::string visible(std::string_view bytes) {
  std::string out;
  // Unsigned, so that bytes from 0x80 up compare as large values and print as two hex digits, 0xFF
  // as \xFF.
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\f') {
      // Backslash and quote are escaped as well, so a text put between quotes has one clear end
      // and a real \n differs from the two characters.
      out += "^L";
    } else if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {
void describe_text(std::string& out, const char* label, const Text& text) {
  // A null text is left out, whereas an empty one that is not null prints as label="", which keeps
  // the two apart.
  if (text.is_null()) return;
  out += ' ';
  out += label;
  out += "=\"" + visible(text.view()) + '"';
}
}  // namespace

std::string describe_batch(std::string_view batch) {
  std::string out;
  BatchReader in(batch);
  BatchOperation op;
  // True while the current line belongs to a DISPLAY, the place where display operations are
  // expected.
  bool in_display = false;
  auto quoted = [](std::string_view text) { return '"' + visible(text) + '"'; };
  auto start_line = [&](std::string_view kind) {
    // Each line is ended by the start of the next one, because display operations keep adding to
    // it; the last is ended after the loop.
    if (!out.empty()) out += '\n';
    out += kind;
  };
  while (in.next(op)) {
    std::string number = std::to_string(op.number);
    switch (op.op) {
      case BatchOp::DISPLAY:
        start_line("display " + number);
        in_display = true;
        // Goes to the next operation of the loop, past the checks below the switch.
        continue;
      case BatchOp::PORT:
        out += " port=" + quoted(op.text);
        break;
      case BatchOp::PLANET:
        out += " planet=" + quoted(op.text);
        break;
      case BatchOp::FIGHTERS:
        out += " fighters=" + quoted(op.text);
        break;
      case BatchOp::SHIP:
        out += " ship[" + std::to_string(op.slot) + "]=" + quoted(op.text);
        break;
      case BatchOp::MINED:
        out += " mined";
        break;
      case BatchOp::WARP:
        out += " warp=" + number;
        break;
      case BatchOp::REPORT_SECTOR:
        start_line("report-sector " + number);
        break;
      case BatchOp::REPORT_MINE:
        start_line("report-mine " + number);
        break;
      case BatchOp::REPORT_FIGHTERS:
        start_line("report-fighters " + number + " " + quoted(op.text));
        break;
      case BatchOp::REPORT_PLANET:
        start_line("report-planet " + number + " " + quoted(op.text));
        break;
      case BatchOp::REPORT_PORT:
        start_line("report-port " + number + " " + quoted(op.text));
        break;
    }
    // Both tests rely on the order of the enumerators: display operations before REPORT_SECTOR,
    // reports from it on. A PORT that comes after a report is added to the report's line and
    // marked.
    if (op.op >= BatchOp::REPORT_SECTOR) in_display = false;
    if (op.op < BatchOp::REPORT_SECTOR && op.op != BatchOp::DISPLAY && !in_display) {
      out += " (outside a display)";
    }
  }
  if (!out.empty()) out += '\n';
  return out;
}

std::string describe_store(const SectorStore& store) {
  std::string out;
  for (const SectorNode& node : store.sectors()) {
    out += std::to_string(node.number);
    describe_text(out, "port", node.port);
    describe_text(out, "planet", node.planet);
    describe_text(out, "fighters", node.fighters);
    if (!node.ships[0].is_null()) {
      out += " ships=[";
      // Stops at the first null slot, so a ship behind a gap is not shown; verify_store is what
      // finds it.
      for (std::size_t i = 0; i < MAX_SHIPS && !node.ships[i].is_null(); ++i) {
        if (i != 0) out += ' ';
        out += '"' + visible(node.ships[i].view()) + '"';
      }
      out += ']';
    }
    if (node.mined != 0) out += " mined";
    if (node.warps_head != nullptr) {
      out += " warps=[";
      for (const WarpLink* link = node.warps_head; link != nullptr; link = link->next) {
        if (link != node.warps_head) out += ' ';
        out += std::to_string(link->target_number);
        if (link->target == nullptr) out += '?';
      }
      out += ']';
    }
    out += '\n';
  }
  return out;
}

::testing::AssertionResult verify_store(const SectorStore& store, bool sweep) {
  const SectorNode* head = store.sector_head();
  if ((head == nullptr) != (store.sector_tail() == nullptr)) {
    return ::testing::AssertionFailure() << "only one list end is null";
  }
  if (head != nullptr && head->prev != nullptr) {
    return ::testing::AssertionFailure() << "head has a prev";
  }
  std::set<unsigned> numbers;
  const SectorNode* last = nullptr;
  // `last` trails one record behind and ends as the final one, or null for an empty list, for the
  // tail check below. Since each number must exceed the one before, a list that loops back fails
  // here instead of running forever.
  for (const SectorNode* node = head; node != nullptr; last = node, node = node->next) {
    if (node->prev != last) {
      return ::testing::AssertionFailure() << "prev of " << node->number << " is wrong";
    }
    if (node->number == 0) return ::testing::AssertionFailure() << "a record numbered 0";
    if (last != nullptr && last->number >= node->number) {
      return ::testing::AssertionFailure()
             << "the list is not in ascending order at " << last->number << ", " << node->number;
    }
    if (!numbers.insert(node->number).second) {
      return ::testing::AssertionFailure() << "number " << node->number << " twice";
    }
    if (store.find_sector(node->number) != node) {
      return ::testing::AssertionFailure() << "find_sector misses " << node->number;
    }
    // Set at the first null slot; a ship, null, ship sequence then fails at the third slot.
    bool gap = false;
    for (const Text& ship : node->ships) {
      if (ship.is_null()) {
        gap = true;
      } else if (gap) {
        return ::testing::AssertionFailure() << "ship slots of " << node->number << " have a gap";
      }
    }
    const WarpLink* previous = nullptr;
    for (const WarpLink* link = node->warps_head; link != nullptr;
         previous = link, link = link->next) {
      if (link->prev != previous) {
        return ::testing::AssertionFailure() << "warp prev link wrong in " << node->number;
      }
      if (link->target_number == 0) return ::testing::AssertionFailure() << "a warp to 0";
      // Both sides are null for a warp to a number without a record, which passes. A null target
      // fails once that record exists, as does a pointer to a different record.
      if (link->target != store.find_sector(link->target_number)) {
        return ::testing::AssertionFailure()
               << "warp " << node->number << "->" << link->target_number << " has a wrong target";
      }
    }
    // `previous` is now the last link, or null when there are no warps, in which case the tail
    // must be null too.
    if (node->warps_tail != previous) {
      return ::testing::AssertionFailure() << "warps_tail of " << node->number << " is wrong";
    }
  }
  if (store.sector_tail() != last) {
    return ::testing::AssertionFailure() << "tail is not the last record";
  }
  // `numbers` holds what the walk really met, so this catches a count that has drifted from the
  // list.
  if (store.size() != numbers.size()) {
    return ::testing::AssertionFailure()
           << "size() is " << store.size() << " for " << numbers.size() << " records";
  }
  if (sweep) {
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 65535 to 0 and
    // never end the loop. Listed numbers are skipped, as the walk has already looked them up.
    for (unsigned number = 0; number < 65536; ++number) {
      if (numbers.count(number) == 0 &&
          store.find_sector(static_cast<std::uint16_t>(number)) != nullptr) {
        return ::testing::AssertionFailure() << "find_sector finds unlisted " << number;
      }
    }
  }
  return ::testing::AssertionSuccess();
}
