#include "parallel/appliers.h"

#include <new>

namespace {
// Batches the calling thread reads into, and batches in the appliers' hands
// at once: enough that the calling thread rarely waits for one. Without
// threads a batch is applied as it is handed over, so one of each serves.
constexpr std::size_t SCAN_BATCHES = 4;
constexpr std::size_t JOBS = 32;

std::size_t scan_batches(std::size_t threads) { return threads == 0 ? 1 : SCAN_BATCHES; }
std::size_t jobs(std::size_t threads) { return threads == 0 ? 1 : JOBS; }
}  // namespace

Appliers::Appliers(SectorLoader& loader, std::size_t threads)
    : loader_(loader), free_scans_(scan_batches(threads)), free_jobs_(jobs(threads)) {
  for (std::size_t i = 0; i < scan_batches(threads); ++i) {
    scans_.push_back(std::make_unique<ScanBatch>());
    free_scans_.push(scans_.back().get());
  }
  for (std::size_t i = 0; i < jobs(threads); ++i) {
    jobs_.push_back(std::make_unique<Job>());
    free_jobs_.push(jobs_.back().get());
  }
  // The queues first: once a thread runs, nothing here allocates.
  for (std::size_t i = 0; i < threads; ++i) queues_.push_back(std::make_unique<JobQueue>(JOBS));
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    auto thread = platform::Thread::start(THREAD_STACK, [this, i] { run(i); });
    if (!thread) break;
    threads_.push_back(std::move(*thread));
  }
  queues_.resize(threads_.size());
}

Appliers::~Appliers() { stop(); }

ScanBatch& Appliers::scan_batch() {
  ScanBatch* scan = *free_scans_.pop();  // not closed while the calling thread runs
  scan->batch.clear();
  return *scan;
}

void Appliers::apply(Chunk& chunk, std::size_t offset, ChunkReader& chunks) {
  chunk.holds.fetch_add(1, std::memory_order_relaxed);
  hand_over(chunk.parsed_operations(), offset, &chunk, &chunks, nullptr);
}

void Appliers::apply(ScanBatch& scan) { hand_over(scan.batch.bytes(), 0, nullptr, nullptr, &scan); }

void Appliers::hand_over(std::string_view bytes, std::size_t offset, Chunk* chunk,
                         ChunkReader* chunks, ScanBatch* scan) {
  Job& job = **free_jobs_.pop();  // not closed while the calling thread runs
  job.bytes = bytes;
  job.offset = offset;
  job.chunk = chunk;
  job.chunks = chunks;
  job.scan = scan;
  if (threads_.empty()) {
    try {
      for (std::size_t part = 0; part < loader_.parts(); ++part) {
        loader_.apply_part(part, job.bytes, job.offset);
      }
    } catch (const std::bad_alloc&) {
      done(job);
      throw;
    }
    done(job);
    return;
  }
  if (failed_) {
    done(job);
    throw std::bad_alloc();
  }
  job.pending.store(threads_.size(), std::memory_order_relaxed);
  for (auto& queue : queues_) queue->push(&job);
}

void Appliers::run(std::size_t thread) {
  while (std::optional<Job*> job = queues_[thread]->pop()) {
    Job& j = **job;
    try {
      for (std::size_t part = thread; part < loader_.parts() && !failed_; part += queues_.size()) {
        loader_.apply_part(part, j.bytes, j.offset);
      }
    } catch (const std::bad_alloc&) {
      // The other parts go on to the end of what they were given; the
      // calling thread hands over nothing more.
      failed_ = true;
    }
    if (j.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) done(j);
  }
}

void Appliers::done(Job& job) {
  if (job.chunk != nullptr) {
    job.chunks->release(job.chunk);
  } else {
    free_scans_.push(job.scan);
  }
  free_jobs_.push(&job);
}

void Appliers::wait_until_applied() {
  // Every job is back once each has been done: taken all, and put back.
  for (std::size_t i = 0; i < jobs_.size(); ++i) free_jobs_.pop();
  for (auto& job : jobs_) free_jobs_.push(job.get());
}

void Appliers::finish() {
  stop();
  if (failed_) throw std::bad_alloc();
}

void Appliers::stop() {
  // A closed queue still gives what it holds: every job handed over is
  // applied before its thread ends.
  for (auto& queue : queues_) queue->close();
  threads_.clear();
}
