// The drivers' support routines for their files and devices: bytes written to
// a descriptor, a line read from one, a pause, and the close of a driver's
// output file. (The open, the clock texts and dynamic memory are the core's:
// graphics/core/drvsupport.h.)
//
// Bytes travel one per 32-bit word, in its low byte. DrvWrite cuts them into
// pieces of at most 80 bytes, as the plotters on serial lines want them. A
// terminal, a plotter's line, a pipe or any other device gets one write per
// piece, since it reads them as they come; a regular file gets the pieces of
// one call together in one gathering write (continued where the system took
// fewer bytes), as it keeps them all alike. What a descriptor is comes from
// the system once and is kept until DrvCloseFile, or until a driver starts
// its output there again (learn_descriptor).
//
// A piece that fails is the end of that descriptor's output: the first
// failure is kept as its I/O status (support/units.h), nothing more is written
// to it, and DrvWriteStatus tells it to whoever closes the file, so a full
// disk never passes for a finished plot. The status lives until DrvCloseFile
// closes the descriptor.
//
// DrvReadLine reads one byte per read, so that nothing after the line end is
// taken from the descriptor and lost for the next line; DrvReadLineWithin does
// the same but gives up after a time, for a device that may never answer.
//
// The piece writer, the system writer and the sleeper can be replaced, so
// that tests see the pieces and the system calls, make them fail and see the
// pauses without waiting.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

namespace korval {

// The largest piece DrvWrite hands to the descriptor.
inline constexpr int kWritePiece = 80;

// Writes n bytes, the low byte of each word, to descriptor (0 means 1) in pieces of at most 80;
// returns n (n of 0 or less writes nothing).
int DrvWrite(int descriptor, const std::int32_t* words, int n);

// The I/O status of the first failed write to descriptor since it was opened; 0 none.
int DrvWriteStatus(int descriptor);

// Reads one line from descriptor (1 means 0) up to its line feed or the end of the input; stores
// its first n characters, one per word, without the line feed, drops the rest of the line and
// returns the number stored.
int DrvReadLine(int descriptor, std::int32_t* words, int n);

// DrvReadLine waiting at most milliseconds for the line (below 0: without limit); -1 when the time
// ran out before the line ended (what came of it is dropped).
int DrvReadLineWithin(int descriptor, std::int32_t* words, int n, int milliseconds);

// Waits milliseconds: 0 means 1000, more than 10000 or less than 0 means 10000.
void DrvSleep(int milliseconds);

// Closes descriptor and forgets its write status; the result of the close (0, or -1).
int DrvCloseFile(int descriptor);

// Learns afresh what descriptor is (a regular file, or a device); a driver calls it when its output
// starts there, since the descriptor may have been closed and opened again elsewhere.
void learn_descriptor(int descriptor);

// Writes one piece: the bytes written (at least 1), or minus the error number.
using PieceWriter = long (*)(int descriptor, const unsigned char* bytes, std::size_t n);

// Puts a piece writer in place, which then gets every piece of every descriptor one by one instead
// of the system writer; nullptr takes it away.
void set_piece_writer(PieceWriter writer);

// Hands count pieces to descriptor in one system call: the bytes taken (those of the first pieces,
// the last of them perhaps in part), or minus the error number (-EINTR: nothing taken, try again).
using SystemWriter = long (*)(int descriptor, const iovec* pieces, int count);

// Puts the system writer in place; nullptr puts the operating system's gathering write back.
void set_system_writer(SystemWriter writer);

// Waits for a number of milliseconds.
using Sleeper = void (*)(int milliseconds);

// Puts the sleeper in place; nullptr puts the real pause back.
void set_sleeper(Sleeper sleeper);

// Forgets every write status and descriptor and puts the real writers and sleeper back; for tests.
void reset_drvio();

}  // namespace korval
