// The storage drivers: two drivers that draw nothing but keep the orders the
// core sends them. Both are ordinary drivers, entered through the dispatcher
// with a request code and working only on the driver interface block; their
// state records are their own.
//
// DVBUFF, the buffer driver (device type 1, device code 0, and every device
// type outside 1-62), appends orders to a storage area in dynamic memory that
// the core hands it with 'B' (word 1 the capacity, word 2 the words already
// used, word 3 the storing mode in its low three bits, word 4 the area's base
// address, word 5 its start index); 'E' answers the words used in the status
// word. It answers storage class 1 at open: every picture is stored. Classes
// 0, 6, 9, 13, 14 and 15, class 8 subtype 10 and class 11 subtypes other
// than 0, 2 and 3 are not stored; a picture-boundary order (class 10) is not
// stored either but starts the point comparison afresh, as does a stored
// picture reference (class 1). A point order (class 5, value 0, subtype up
// to 11) is compacted: each of x, y, z equal to the last point's is left out
// and adds 256, 512 or 1024 to the order word. Words are staged 50 at a time
// and copied into the area with CopyDynWords. When the area is full in the
// middle of an order the driver answers return flag 1 and keeps the rest of
// the order pending; after the next 'B' with a non-zero mode the same order
// request continues it where it stopped (a 'B' with mode 0 drops it).
//
// DVCMDF, the command-file driver (device type 9, device code 8), writes the
// order stream to the graphics command file: an unformatted sequential file
// of records of 280 little-endian 32-bit words, each framed by its byte count
// 1120 before and after, word 1 the record mark "SKOL" and words 2-280 the
// next 279 words of the stream. The stream is each order's words from the
// order word on, with no length and no separator, running on across records;
// control requests are not written. A point order without bit 1024 loses its
// z coordinate and gains 1024 unless open option 3 was 1. The file is named by
// device text 1 (OPNFIL for device code 8); without one the driver asks for
// the name on the terminal. It is written from its start and closed at
// release with a last record whose words after the last order are 0. A file
// that cannot be opened is answered 133 at the next 'C'; a record that cannot
// be written loses the order being stored, says "Error when writing file" on
// the terminal and answers return flag -1 (at release: status 233).
#pragma once

#include <cstdint>

namespace korval {

// The unit of the graphics command file.
inline constexpr int kCommandFileUnit = 88;

// The words of a command-file record, and its record mark "SKOL" as one word.
inline constexpr int kCommandRecordWords = 280;
std::int32_t command_record_mark();

// The buffer driver.
void DVBUFF(int& request);

// The command-file driver.
void DVCMDF(int& request);

// Both drivers back to their load state, the command file closed; for tests.
void reset_storage_drivers();

}  // namespace korval
