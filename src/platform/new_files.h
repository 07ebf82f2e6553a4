// The new files that OutputFile is writing, where a signal that ends the
// process finds them to remove them (POSIX systems).
//
// A slot holds a folder's descriptor and a name in it. The signal handler
// reads the slots and calls only async-signal-safe functions; every other
// function here is for OutputFile, from one thread per slot.
#pragma once

namespace platform {

// The longest name a slot holds, its terminating zero included.
constexpr int NEW_FILE_NAME_SIZE = 32;

// Installs, once, the handler of SIGINT, SIGTERM, SIGHUP and SIGQUIT that
// removes the new files of the slots and then ends the process as the
// signal does. A signal that is ignored, or has a handler of its own, is
// left alone.
void remove_new_files_on_signals();

// Takes a slot for `name` (shorter than NEW_FILE_NAME_SIZE) in the folder
// `folder`: from now on a signal removes that file. -1 when every slot is
// taken; the file is then not removed by a signal.
int keep_new_file(int folder, const char* name);

// The file of `slot` is being copied into the old file: a signal that
// comes now waits until finish_copy(), and ends the process there.
void start_copy(int slot);

// Ends the copy of `slot`; when a signal came during it, removes the file
// and ends the process as that signal does.
void finish_copy(int slot);

// Frees `slot` (nothing for -1): its file is gone or in place.
void forget_new_file(int slot);

// Frees every slot without touching the files: for a child process, whose
// signals must not remove its parent's files.
void forget_all_new_files();

}  // namespace platform
