// The loader: what each batch operation does to the store, replacing a
// sector's record in place, loaders one after the other on one store, and
// loaders of several parts, against a model.
#include "store/sector_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/sector_batch.h"
#include "store/sector_store.h"
#include "support/store_helpers.h"

namespace {

using Write = std::function<void(SectorBatch&)>;

// Applies what `write` writes to a batch with a loader of `parts` parts.
void load(SectorStore& store, const Write& write, std::size_t parts = 1) {
  SectorBatch batch;
  write(batch);
  SectorLoader loader(store, parts);
  loader.apply(batch.bytes());
}

// describe_store() of what one loader of `parts` parts makes of `batch`
// applied from `offset`.
std::string applied(std::string_view batch, std::size_t offset = 0, std::size_t parts = 1) {
  SectorStore store;
  {
    SectorLoader loader(store, parts);
    loader.apply(batch, offset);
  }
  EXPECT_TRUE(verify_store(store, false));
  return describe_store(store);
}

// What the loader does with each operation; the same with one part or with
// several.
TEST(SectorLoaderTest, CarriesOutEachOperation) {
  struct Case {
    const char* name;
    Write write;
    const char* store;
  };
  const std::vector<Case> cases = {
      {"a display makes a record of what it shows",
       [](SectorBatch& b) {
         b.display(4);
         b.port("Xyl");
         b.planet("");
         b.fighters("12");
         b.ship(0, "Alpha");
         b.ship(1, "Beta");
         b.mined();
         b.warp(4);
         b.warp(9);
         b.warp(4);
       },
       "4 port=\"Xyl\" planet=\"\" fighters=\"12\" ships=[\"Alpha\" \"Beta\"] mined "
       "warps=[4 9? 4]\n"},
      {"a later display of a sector replaces everything the earlier one showed",
       [](SectorBatch& b) {
         b.display(4);
         b.port("Xyl");
         b.planet("Ora");
         b.ship(0, "Alpha");
         b.mined();
         b.warp(6);
         b.display(6);
         b.display(4);
         b.fighters("f");
       },
       "4 fighters=\"f\"\n6\n"},
      {"a second text line of one display replaces the first",
       [](SectorBatch& b) {
         b.display(9);
         b.port("A");
         b.port("B");
       },
       "9 port=\"B\"\n"},
      {"a second ship list replaces slot by slot",
       [](SectorBatch& b) {
         b.display(4);
         b.ship(0, "A");
         b.ship(1, "B");
         b.ship(2, "C");
         b.warp(1);
         b.ship(0, "X");
         b.warp(2);
       },
       "4 ships=[\"X\" \"B\" \"C\"] warps=[1? 2?]\n"},
      // The first slots live in the record, the others in a block that the
      // record keeps once taken: a later display with fewer ships must not
      // show the earlier one's beyond them, nor one with more lose any.
      {"a display with more ships replaces one with fewer, and one with fewer that",
       [](SectorBatch& b) {
         b.display(4);
         for (std::size_t i = 0; i < 2; ++i) b.ship(i, "first");
         b.display(4);
         for (std::size_t i = 0; i < 7; ++i) b.ship(i, "second");
         b.display(5);
         for (std::size_t i = 0; i < 7; ++i) b.ship(i, "first");
         b.display(5);
         for (std::size_t i = 0; i < 2; ++i) b.ship(i, "second");
       },
       "4 ships=[\"second\" \"second\" \"second\" \"second\" \"second\" \"second\" "
       "\"second\"]\n5 ships=[\"second\" \"second\"]\n"},
      {"a report line finds its record or makes one",
       [](SectorBatch& b) {
         b.display(1);
         b.report_sector(65535);
         b.report_mine(1);
         b.report_sector(2);
       },
       "1 mined\n2\n65535\n"},
      {"reported fighters replace those shown",
       [](SectorBatch& b) {
         b.display(1);
         b.fighters("a");
         b.report_fighters(1, "b");
         b.report_fighters(1, "c");
       },
       "1 fighters=\"c\"\n"},
      {"a reported planet or port fills only one not known, empty counts as known",
       [](SectorBatch& b) {
         b.display(1);
         b.planet("");
         b.port("Seen");
         b.report_planet(1, "x");
         b.report_port(1, "y");
         b.report_planet(2, "first");
         b.report_planet(2, "second");
       },
       "1 port=\"Seen\" planet=\"\"\n2 planet=\"first\"\n"},
      {"a display after report lines replaces what they told",
       [](SectorBatch& b) {
         b.report_planet(3, "x");
         b.report_mine(3);
         b.display(3);
         b.port("P");
       },
       "3 port=\"P\"\n"},
      {"a replaced display's warp to itself leads to the record",
       [](SectorBatch& b) {
         b.display(4);
         b.warp(4);
         b.display(4);
         b.warp(5);
         b.warp(4);
       },
       "4 warps=[5? 4]\n"},
  };
  for (const Case& c : cases) {
    SectorBatch batch;
    c.write(batch);
    EXPECT_EQ(applied(batch.bytes()), c.store) << c.name;
    EXPECT_EQ(applied(batch.bytes(), 0, SectorLoader::MAX_PARTS), c.store) << c.name;
  }
}

TEST(SectorLoaderTest, StartsAtTheGivenBlock) {
  SectorBatch batch;
  batch.display(1);
  batch.port("one");
  batch.warp(2);
  const std::size_t second = batch.size();
  batch.report_sector(3);
  batch.display(2);
  batch.warp(1);
  const std::size_t third = batch.size();
  batch.report_fighters(1, "many");
  struct Case {
    std::size_t offset;
    const char* store;
  };
  const Case cases[] = {
      {0, "1 port=\"one\" fighters=\"many\" warps=[2]\n2 warps=[1]\n3\n"},
      {second, "1 fighters=\"many\"\n2 warps=[1]\n3\n"},
      {third, "1 fighters=\"many\"\n"},
      {batch.size(), ""},
  };
  for (const Case& c : cases) {
    for (std::size_t parts : {1u, 3u}) {
      EXPECT_EQ(applied(batch.bytes(), c.offset, parts), c.store)
          << "offset " << c.offset << ", " << parts << " parts";
    }
  }
}

// A record stays where it is in memory when a later display replaces what it
// holds, so every warp that led to it leads to it still; and a warp gets its
// target whichever loader made the target, before or after the warp.
TEST(SectorLoaderTest, WarpTargetsAreTheRecordsOfTheirNumbers) {
  SectorStore store;
  load(store, [](SectorBatch& b) {
    b.display(1);
    b.warp(2);
    b.warp(2);
    b.display(3);
    b.warp(2);
  });
  EXPECT_EQ(describe_store(store), "1 warps=[2? 2?]\n3 warps=[2?]\n");
  EXPECT_TRUE(verify_store(store));

  load(store, [](SectorBatch& b) { b.display(2); });
  SectorNode* two = store.find_sector(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(describe_store(store), "1 warps=[2 2]\n2\n3 warps=[2]\n");
  EXPECT_TRUE(verify_store(store));

  // Replacing what sector 2 holds, in a loader of several parts, keeps the
  // record and the warps to it.
  load(
      store,
      [](SectorBatch& b) {
        b.display(2);
        b.warp(2);
        b.display(1);
        b.warp(3);
      },
      3);
  EXPECT_EQ(store.find_sector(2), two);
  EXPECT_EQ(store.find_sector(3)->warps_head->target, two);
  EXPECT_EQ(two->warps_head->target, two);
  EXPECT_EQ(describe_store(store), "1 warps=[3]\n2 warps=[2]\n3 warps=[2]\n");
  EXPECT_TRUE(verify_store(store));

  // A warp to a sector of the same batch that comes later gets its target
  // when the loader finishes.
  SectorStore same;
  load(same, [](SectorBatch& b) {
    b.display(10);
    b.warp(11);
    b.report_sector(11);
  });
  EXPECT_EQ(same.find_sector(10)->warps_head->target, same.find_sector(11));
  EXPECT_EQ(describe_store(same), "10 warps=[11]\n11\n");
}

// Everything a display can fill, so that a later display has all of it to
// replace.
void fill_everything(SectorBatch& batch, std::uint16_t number) {
  batch.display(number);
  batch.port("P");
  batch.planet(std::string(300, 'p'));  // long enough for the heap
  batch.fighters("");
  for (std::size_t slot = 0; slot < MAX_SHIPS; ++slot) batch.ship(slot, "ship");
  batch.mined();
  batch.warp(9);
  batch.warp(number);
}

TEST(SectorLoaderTest, AReplacedRecordHoldsOnlyWhatTheLaterDisplayShows) {
  for (std::size_t parts : {1u, 4u}) {
    SectorStore store;
    load(
        store, [](SectorBatch& b) { fill_everything(b, 8); }, parts);
    load(
        store, [](SectorBatch& b) { b.display(8); }, parts);
    EXPECT_EQ(describe_store(store), "8\n") << parts;
    EXPECT_TRUE(verify_store(store));

    // What it shows now is all that stays: two ships of the twenty, a
    // shorter planet; in one loader or the next.
    for (bool same_loader : {true, false}) {
      SectorStore again;
      auto fewer = [](SectorBatch& b) {
        b.display(8);
        b.planet("Ora");
        b.ship(0, "Alpha");
        b.ship(1, "Beta");
      };
      if (same_loader) {
        load(
            again,
            [&](SectorBatch& b) {
              fill_everything(b, 8);
              fewer(b);
            },
            parts);
      } else {
        load(
            again, [](SectorBatch& b) { fill_everything(b, 8); }, parts);
        load(again, fewer, parts);
      }
      EXPECT_EQ(describe_store(again), "8 planet=\"Ora\" ships=[\"Alpha\" \"Beta\"]\n")
          << parts << (same_loader ? " parts, one loader" : " parts, two loaders");
      EXPECT_TRUE(verify_store(again));
    }
  }
}

TEST(SectorLoaderTest, ALaterLoaderAddsToWhatTheStoreHolds) {
  SectorStore store;
  load(store, [](SectorBatch& b) {
    for (std::uint16_t n : {30, 10, 20}) b.display(n);
  });
  load(
      store,
      [](SectorBatch& b) {
        b.report_sector(9);
        b.display(30);
        b.report_mine(10);
      },
      3);
  EXPECT_EQ(describe_store(store), "9\n10 mined\n20\n30\n");
  EXPECT_TRUE(verify_store(store));
  // A loader that adds nothing gives it back as it was.
  { SectorLoader loader(store, SectorLoader::MAX_PARTS); }
  EXPECT_EQ(describe_store(store), "9\n10 mined\n20\n30\n");
  EXPECT_TRUE(verify_store(store));
}

TEST(SectorLoaderTest, ALoaderLeftByAnExceptionFinishesTheStore) {
  SectorStore store;
  SectorBatch batch;
  batch.display(7);
  batch.warp(3);
  batch.display(3);
  batch.warp(5);
  batch.report_sector(5);
  try {
    SectorLoader loader(store, 2);
    loader.apply(batch.bytes());
    throw std::runtime_error("the reading failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(verify_store(store));
  EXPECT_EQ(describe_store(store), "3 warps=[5]\n5\n7 warps=[3]\n");
}

// Batches of many displays and report lines over numbers of every part, long
// enough for the loader's look-ahead, with sectors shown again and again.
std::vector<SectorBatch> varied_batches() {
  std::mt19937 random(7);
  std::vector<SectorBatch> batches(6);
  for (SectorBatch& batch : batches) {
    for (int block = 0; block < 80; ++block) {
      auto number =
          static_cast<std::uint16_t>(random() % 5 == 0 ? 1 + random() % 65535 : 1 + random() % 120);
      switch (random() % 6) {
        case 0:
          batch.report_mine(number);
          break;
        case 1:
          batch.report_planet(number, "planet " + std::to_string(block));
          break;
        case 2:
          batch.report_fighters(number, std::to_string(block));
          break;
        default:
          batch.display(number);
          batch.port("port " + std::to_string(block));
          for (std::uint32_t ship = random() % 8; ship-- > 0;) {
            batch.ship(ship, "ship " + std::to_string(ship));
          }
          for (std::uint32_t warp = random() % 6; warp-- > 0;) {
            batch.warp(static_cast<std::uint16_t>(1 + random() % 120));
          }
          break;
      }
    }
  }
  return batches;
}

// The parts of a loader, each given every batch in turn, make the store that
// one part makes: whether the parts take the batches one after the other
// or each part takes them all before the next part begins, as threads that
// run at once may.
TEST(SectorLoaderTest, PartsAppliedOneByOneMakeTheStoreThatOnePartMakes) {
  const std::vector<SectorBatch> batches = varied_batches();
  SectorStore whole;
  {
    SectorLoader loader(whole);
    for (const SectorBatch& batch : batches) loader.apply(batch.bytes());
  }
  const std::string expected = describe_store(whole);
  for (std::size_t parts = 2; parts <= SectorLoader::MAX_PARTS; ++parts) {
    for (bool part_by_part : {false, true}) {
      SectorStore store;
      {
        SectorLoader loader(store, parts);
        ASSERT_EQ(loader.parts(), parts);
        if (part_by_part) {
          for (std::size_t part = 0; part < parts; ++part) {
            for (const SectorBatch& batch : batches) loader.apply_part(part, batch.bytes());
          }
        } else {
          for (const SectorBatch& batch : batches) {
            for (std::size_t part = 0; part < parts; ++part) loader.apply_part(part, batch.bytes());
          }
        }
      }
      EXPECT_TRUE(verify_store(store)) << parts << " parts";
      EXPECT_EQ(describe_store(store), expected)
          << parts << " parts, " << (part_by_part ? "part by part" : "batch by batch");
    }
  }
}

// What the store should hold after a sequence of batches: each record's
// fields and warps, by number.
class StoreModel {
 public:
  struct Sector {
    std::optional<std::string> port, planet, fighters;
    std::vector<std::string> ships;
    bool mined = false;
    std::vector<std::uint16_t> warps;
  };

  bool has(std::uint16_t number) const { return sectors_.count(number) != 0; }

  // A display's record: emptied, or new.
  Sector& fresh(std::uint16_t number) { return sectors_[number] = Sector{}; }

  // A report line's record: found, or new.
  Sector& found(std::uint16_t number) { return sectors_[number]; }

  // As describe_store() writes a store.
  std::string describe() const {
    std::string out;
    for (const auto& [number, sector] : sectors_) {
      out += std::to_string(number);
      describe_text(out, "port", sector.port);
      describe_text(out, "planet", sector.planet);
      describe_text(out, "fighters", sector.fighters);
      if (!sector.ships.empty()) {
        out += " ships=[";
        for (std::size_t i = 0; i < sector.ships.size(); ++i) {
          if (i != 0) out += ' ';
          out += '"' + visible(sector.ships[i]) + '"';
        }
        out += ']';
      }
      if (sector.mined) out += " mined";
      if (!sector.warps.empty()) {
        out += " warps=[";
        for (std::size_t i = 0; i < sector.warps.size(); ++i) {
          if (i != 0) out += ' ';
          out += std::to_string(sector.warps[i]);
          if (!has(sector.warps[i])) out += '?';
        }
        out += ']';
      }
      out += '\n';
    }
    return out;
  }

 private:
  static void describe_text(std::string& out, const char* label,
                            const std::optional<std::string>& text) {
    if (!text) return;
    out += std::string(" ") + label + "=\"" + visible(*text) + '"';
  }

  std::map<std::uint16_t, Sector> sectors_;
};

// Writes random operations into batches and the model alike.
class RandomLoading {
 public:
  explicit RandomLoading(std::uint32_t seed) : random_(seed) {}

  std::uint32_t below(std::uint32_t bound) { return random_() % bound; }

  // Mostly few numbers that come back often, spread over every part; now and
  // then one from the top of the range.
  std::uint16_t number() {
    static constexpr std::uint16_t HIGH[] = {65535, 65534, 40000, 32768, 4097, 256};
    if (below(5) == 0) return HIGH[below(std::size(HIGH))];
    return static_cast<std::uint16_t>(1 + below(48));
  }

  // Mostly short texts, some empty, some for the heap, now and then any byte.
  std::string text() {
    std::size_t size;
    switch (below(10)) {
      case 0:
        size = 0;
        break;
      case 1:
        size = 40 + below(30);
        break;
      case 2:
        size = below(4) == 0 ? 511 : 100 + below(300);
        break;
      default:
        size = 1 + below(10);
        break;
    }
    bool any_byte = below(8) == 0;
    std::string bytes(size, ' ');
    for (char& c : bytes) {
      c = static_cast<char>(any_byte ? below(256) : 'a' + below(26));
    }
    return bytes;
  }

  // One display or report line, written to `batch` and carried out on `model`.
  void write_operation(SectorBatch& batch, StoreModel& model) {
    std::uint16_t number = this->number();
    std::string bytes = text();
    switch (below(8)) {
      case 0:
        batch.report_sector(number);
        model.found(number);
        break;
      case 1:
        batch.report_mine(number);
        model.found(number).mined = true;
        break;
      case 2:
        batch.report_fighters(number, bytes);
        model.found(number).fighters = bytes;
        break;
      case 3: {
        batch.report_planet(number, bytes);
        StoreModel::Sector& sector = model.found(number);
        if (!sector.planet) sector.planet = bytes;
        break;
      }
      case 4: {
        batch.report_port(number, bytes);
        StoreModel::Sector& sector = model.found(number);
        if (!sector.port) sector.port = bytes;
        break;
      }
      default:
        write_display(batch, model, number);
        break;
    }
  }

 private:
  void write_display(SectorBatch& batch, StoreModel& model, std::uint16_t number) {
    batch.display(number);
    StoreModel::Sector& sector = model.fresh(number);
    // Now and then a display with many ships, past those the record holds
    // inline.
    std::size_t operations = below(6) == 0 ? 30 : below(8);
    for (std::size_t i = 0; i < operations; ++i) {
      std::string bytes = text();
      switch (below(6)) {
        case 0:
          batch.port(bytes);
          sector.port = bytes;
          break;
        case 1:
          batch.planet(bytes);
          sector.planet = bytes;
          break;
        case 2:
          batch.fighters(bytes);
          sector.fighters = bytes;
          break;
        case 3:
          if (sector.ships.size() < MAX_SHIPS) {
            batch.ship(sector.ships.size(), bytes);
            sector.ships.push_back(bytes);
          }
          break;
        case 4:
          batch.mined();
          sector.mined = true;
          break;
        default: {
          std::uint16_t target = this->number();
          batch.warp(target);
          sector.warps.push_back(target);
          break;
        }
      }
    }
  }

  std::mt19937 random_;
};

// Runs batches on one loader of a random number of parts: given to apply(),
// or each part given every batch with apply_part, either batch by batch or
// part by part, as the capture reader's threads do.
void load_randomly(RandomLoading& random, SectorStore& store, StoreModel& model) {
  std::size_t parts = 1 + random.below(SectorLoader::MAX_PARTS);
  bool by_part = parts > 1 && random.below(2) == 0;
  SectorLoader loader(store, parts);
  ASSERT_EQ(loader.parts(), parts);
  // The model takes the operations in capture order: batch after batch.
  std::vector<SectorBatch> batches(1 + random.below(10));
  for (SectorBatch& batch : batches) {
    for (std::size_t n = random.below(16); n-- > 0;) random.write_operation(batch, model);
  }
  if (!by_part) {
    for (const SectorBatch& batch : batches) loader.apply(batch.bytes());
  } else if (random.below(2) == 0) {
    for (const SectorBatch& batch : batches) {
      for (std::size_t part = 0; part < parts; ++part) loader.apply_part(part, batch.bytes());
    }
  } else {
    for (std::size_t part = 0; part < parts; ++part) {
      for (const SectorBatch& batch : batches) loader.apply_part(part, batch.bytes());
    }
  }
  // Half the time the loader's end finishes the store.
  if (random.below(2) == 0) loader.finish();
}

// Batch sequences against the model: each store takes up to three loaders
// one after the other, so that later ones open on a filled store; after
// each, the whole store is checked.
TEST(SectorLoaderTest, RandomBatchesMatchAModel) {
  RandomLoading random(20261222);
  for (int trial = 0; trial < 300; ++trial) {
    SectorStore store;
    StoreModel model;
    for (std::size_t loading = 0, loadings = 1 + random.below(3); loading < loadings; ++loading) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " loader " + std::to_string(loading));
      load_randomly(random, store, model);
      if (HasFatalFailure()) return;
      // The sweep of every number is slow in a debug build; now and then is enough.
      ASSERT_TRUE(verify_store(store, trial % 8 == 0));
      ASSERT_EQ(describe_store(store), model.describe());
    }
  }
}

}  // namespace
