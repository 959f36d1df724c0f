// The drivers' support routines for their files and devices: bytes written to
// a descriptor, a line read from one, a pause, and the close of a driver's
// output file. (The open, the clock texts and dynamic memory are the core's:
// graphics/core/drvsupport.h.)
//
// Bytes travel one per 32-bit word, in its low byte. DrvWrite cuts them into
// pieces of at most 80 bytes, as the plotters on serial lines want them. A
// terminal, a plotter's line, a pipe or any other device gets one write per
// piece, since it reads them as they come. A regular file keeps them all
// alike, so its bytes are held back in a write-behind buffer of 64 KiB and
// reach the file in one system call (continued where the system took fewer
// bytes) when the buffer is full, at DrvFlush (which the drivers call when
// they complete their output, at 'G' and at release), at DrvWriteStatus and
// DrvCloseFile, when a driver starts its output there again, and when the
// program ends. What a descriptor is comes from the system once and is kept
// until DrvCloseFile, or until a driver starts its output there again
// (learn_descriptor); an empty buffer asks again which file it holds bytes
// for, and bytes never reach another file opened on the same number.
//
// A write that fails is the end of that descriptor's output: the first
// failure is kept as its I/O status (support/units.h), nothing more is written
// to it, and DrvWriteStatus tells it to whoever closes the file, so a full
// disk never passes for a finished plot. A failure found when held bytes go
// out is kept the same way; DrvCloseFile answers -1 when the bytes it wrote
// out failed. The status lives until DrvCloseFile closes the descriptor.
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

// The largest piece DrvWrite hands to a device.
inline constexpr int kWritePiece = 80;

// The bytes a regular file's write-behind buffer holds before they go out in one system call.
inline constexpr int kWriteBehind = 65536;

// Writes n bytes, the low byte of each word, to descriptor (0 means 1) in pieces of at most 80;
// returns n (n of 0 or less writes nothing).
int DrvWrite(int descriptor, const std::int32_t* words, int n);

// Writes out the bytes held back for descriptor (0 means 1); its write status (as DrvWriteStatus).
int DrvFlush(int descriptor);

// The I/O status of the first failed write to descriptor since it was opened, the bytes held back
// for it written first; 0 none.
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

// Writes out the bytes held back for descriptor, closes it and forgets its write status; the result
// of the close (0, or -1), and -1 when the held bytes could not be written.
int DrvCloseFile(int descriptor);

// Learns afresh what descriptor is (a regular file, or a device), after writing out what it held; a
// driver calls it when its output starts there, since the descriptor may have been closed and
// opened again elsewhere.
void learn_descriptor(int descriptor);

// Writes one piece: the bytes written (at least 1), or minus the error number.
using PieceWriter = long (*)(int descriptor, const unsigned char* bytes, std::size_t n);

// Puts a piece writer in place, which then gets every piece of every descriptor one by one instead
// of the system writer, with no bytes held back; nullptr takes it away.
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

// Writes out what is held back, forgets every write status and descriptor and puts the real writers
// and sleeper back; for tests.
void reset_drvio();

}  // namespace korval
