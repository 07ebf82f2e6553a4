#include <array>
#include <cstring>
#include <vector>

#include "capture/capture_reader.h"
#include "capture/keywords.h"
#include "store/sector_store.h"

namespace {

// What one display says, gathered before the store is touched.
//
// A long capture replaces records of a store that is far larger than the
// cache, so filling the record as each line arrives would wait for memory at
// every line. The display is read into this draft instead, while the record
// and what it links to are being fetched (prefetch_* in sector_store.h); then
// the record is renewed and filled in one go. The store ends exactly as it
// would have: nothing that reads a display's lines looks at the store.
class DisplayDraft {
 public:
  enum Field { PORT, PLANET, FIGHTERS, FIRST_SHIP };
  static constexpr std::size_t FIELDS = FIRST_SHIP + MAX_SHIPS;

  void set_text(std::size_t field, std::string_view text) {
    // A text is one piece of a line, so it always fits its slot.
    std::memcpy(bytes_[field].data(), text.data(), text.size());
    size_[field] = static_cast<std::uint16_t>(text.size());
    present_[field] = true;
  }
  void set_mined() { mined_ = true; }
  void add_warp(std::uint16_t number) {
    prefetch_warp_target(number);
    if (warp_count_ < warps_.size()) {
      warps_[warp_count_++] = number;
    } else {
      more_warps_.push_back(number);  // only a display with a flood of warps comes here
    }
  }

  // Copies the draft into `node`, a record that is empty as new_sector or
  // renew_sector left it.
  void fill(SectorNode* node) const {
    fill_text(node->port, PORT);
    fill_text(node->planet, PLANET);
    fill_text(node->fighters, FIGHTERS);
    for (std::size_t i = 0; i < MAX_SHIPS; ++i) fill_text(node->ships[i], FIRST_SHIP + i);
    if (mined_) node->mined = FLAG_ON;
    for (std::size_t i = 0; i < warp_count_; ++i) ::add_warp(node, warps_[i]);
    for (std::uint16_t number : more_warps_) ::add_warp(node, number);
  }

 private:
  void fill_text(Text& text, std::size_t field) const {
    if (present_[field]) text.assign({bytes_[field].data(), size_[field]});
  }

  std::array<std::array<char, LINE_BUFFER_SIZE>, FIELDS> bytes_;
  std::array<std::uint16_t, FIELDS> size_{};
  std::array<bool, FIELDS> present_{};
  bool mined_ = false;
  std::array<std::uint16_t, 32> warps_;
  std::size_t warp_count_ = 0;
  std::vector<std::uint16_t> more_warps_;
};

void add_warps_from(DisplayDraft& draft, std::string_view list) {
  while (auto token = next_token(list, WARP_DELIMITERS)) {
    if (std::uint16_t number = read_number(*token); number != 0) draft.add_warp(number);
  }
}

// Reads the ship lines behind "Other Ships:" into the slots from the first on,
// and takes the warps of the line that stops the list when it is a warp line.
void read_ship_list(DisplayDraft& draft, CaptureStream& capture, LineBuffer& line) {
  if (capture.eof() || !capture.read_line(line)) return;
  bool have_line = true;
  std::size_t stored = 0;
  // The stop test looks at the line as read: a ship line that begins with a
  // form feed and then "Warp" is still a ship line.
  while (!capture.eof() && have_line && stored < MAX_SHIPS &&
         !match_keyword(line.text(), SHIP_LIST_STOP)) {
    strip_line(line);
    draft.set_text(DisplayDraft::FIRST_SHIP + stored++, line.text());
    have_line = capture.read_line(line);
  }
  if (!have_line) return;
  std::string_view stopping = line.text();
  // The numbers stand where a "Warps lead to: " line has them, whatever the
  // line's first fifteen bytes say; the line is used uncleaned.
  if (match_keyword(stopping, SHIP_LIST_STOP) && stopping.size() > WARP_TEXT_OFFSET) {
    add_warps_from(draft, stopping.substr(WARP_TEXT_OFFSET));
  }
}

}  // namespace

void parse_sector_display(std::uint16_t number, CaptureStream& capture) {
  SectorNode* old = find_sector(number);
  prefetch_record(old);
  DisplayDraft draft;
  LineBuffer line;
  // Each prefetch step follows pointers that the step before fetched, so the
  // steps are spread over the first lines of the display.
  std::size_t lines = 0;
  while (!capture.eof() && capture.read_line(line)) {
    if (++lines == 2) {
      prefetch_record_links(old);
    } else if (lines == 4) {
      prefetch_warp_rings(old);
    }
    strip_line(line);
    int keyword = find_keyword(line.text(), DISPLAY_KEYWORDS);
    if (keyword < 0) break;
    std::string_view rest = line.text().substr(DISPLAY_KEYWORDS[keyword].size());
    switch (keyword) {
      case DISPLAY_PORT:
        draft.set_text(DisplayDraft::PORT, rest);
        break;
      case DISPLAY_PLANET:
        draft.set_text(DisplayDraft::PLANET, rest);
        break;
      case DISPLAY_WARPS:
        add_warps_from(draft, rest);
        break;
      case DISPLAY_FIGHTERS:
        draft.set_text(DisplayDraft::FIGHTERS, rest);
        break;
      case DISPLAY_MINED:
        draft.set_mined();
        break;
      case DISPLAY_OTHER_SHIPS:
        read_ship_list(draft, capture, line);
        break;
    }
  }
  draft.fill(old != nullptr ? renew_sector(old) : new_sector(number));
}
