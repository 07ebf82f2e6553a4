#include "appliers.h"

#include <new>

namespace {
// Batches the calling thread reads into, and batches in the appliers' hands
// at once: enough that the calling thread rarely waits for one. Without
// threads a batch is applied as it is handed over, so one of each serves.
constexpr std::size_t OWN_BATCHES = 4;
constexpr std::size_t JOBS = 32;

std::size_t own_batches(std::size_t threads) { return threads == 0 ? 1 : OWN_BATCHES; }
std::size_t jobs(std::size_t threads) { return threads == 0 ? 1 : JOBS; }
}  // namespace

Appliers::Appliers(SectorLoader& loader, ChunkReading& chunks, std::size_t threads)
    : loader_(loader), chunks_(chunks), free_own_(own_batches(threads)), free_jobs_(jobs(threads)) {
  for (std::size_t i = 0; i < own_batches(threads); ++i) {
    own_.push_back(std::make_unique<OwnBatch>());
    free_own_.push(own_.back().get());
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

OwnBatch& Appliers::own_batch() {
  OwnBatch* own = *free_own_.pop();  // not closed while the calling thread runs
  own->batch.clear();
  return *own;
}

void Appliers::apply(Chunk& chunk, std::size_t offset) {
  chunk.holds.fetch_add(1, std::memory_order_relaxed);
  hand_over(chunk.parse.batch.bytes(), offset, &chunk, nullptr);
}

void Appliers::apply(OwnBatch& own) { hand_over(own.batch.bytes(), 0, nullptr, &own); }

void Appliers::hand_over(std::string_view bytes, std::size_t offset, Chunk* chunk, OwnBatch* own) {
  Job& job = **free_jobs_.pop();  // not closed while the calling thread runs
  job.bytes = bytes;
  job.offset = offset;
  job.sequence = ++sequence_;
  job.chunk = chunk;
  job.own = own;
  if (threads_.empty()) {
    try {
      for (std::size_t part = 0; part < loader_.parts(); ++part) {
        loader_.apply_part(part, job.bytes, job.offset, job.sequence);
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
        loader_.apply_part(part, j.bytes, j.offset, j.sequence);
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
    chunks_.release(job.chunk);
  } else {
    free_own_.push(job.own);
  }
  free_jobs_.push(&job);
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
