// Interface files: the card-record layer and the interface-file reader.
//
// An interface file is a sequence of card records: an 8-character record name
// followed by single-precision reals, four to a line, with a few records
// (TEXT, DATE, names beginning with TD) that carry text lines after their
// values. A file is wholly one of two forms, chosen by the caller and passed
// to every call as the form flag:
// - formatted: 72-column text lines; columns 1-8 the name (blank on a
//   continuation line), then four 16-column value fields;
// - unformatted: sequential binary records framed by a 4-byte little-endian
//   length; a first or continuation line is 24 bytes (8-byte name, four
//   little-endian floats), a TEXT/DATE line 72 bytes.
//
// WRCARD writes one record, RDCARD reads one, WRDATE writes the DATE record
// that identifies the writing program. REASEL reads one first-level
// superelement from an interface file into the current superelement, in up to
// four passes over the file; REAMSG holds the reader's numbered messages.
// WRISEL writes the current superelement to an interface file, WRIMSG holds
// the writer's numbered messages.
//
// Neither card routine issues messages: they return the platform's I/O status
// (support/units.h), whose text MSGOPR gives.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korval {

// Width of a record name and of a text line.
inline constexpr int kCardNameWidth = 8;
inline constexpr int kCardTextWidth = 72;

// The longest formatted line and unformatted record the reader takes. Lines hold 72 columns; what
// stands behind column 72 (the sequence columns of card images, trailing blanks) is ignored up to
// the line limit. A longer line or record is a failed read of its record (kIoRecordTooLong), read
// no further than the limit.
inline constexpr int kCardLineLimit = 256;
inline constexpr int kCardRecordLimit = 1 << 20;

// Writes one card record: name, values 1..n (padded with zeros in values up to the next multiple of
// 4, so values must have room for them; values the array does not hold are written as zeros), and for
// TEXT, DATE and TD records the text lines (a line the array does not hold is written blank). The
// line counter rises by one for every line or record written, also for a failed one (not for the
// BEWALO1/BNWALO value record of the unformatted form). Returns the I/O status of the first failed
// write, 0 for success; status gets the same.
int WRCARD(int unit, bool formatted, std::string_view name, std::span<float> values, int n,
           std::span<const std::string> text, int& line_counter, int& status);

// Reads one card record. values needs room for capacity + 3 reals (at least 7; less is a misuse that
// stops the program); count gets the number of values returned (a multiple of 4 but for BEWALO1/BNWALO
// unformatted). complete is false when the record held more than capacity values: the next call
// returns the rest under a blank name (in the unformatted form too, where BEWALO1 and BNWALO keep
// values 5 to n in one record). At the end of the file eof is set and the record returned with it is
// valid up to count. A failed read gives a non-zero status and a blank name: kIoConversionError for a
// formatted field that is no number, kIoRecordTooLong for a line or record beyond the limits above,
// kIoTooMuchData for an unformatted record shorter than its layout (a first or continuation line of fewer than 24 bytes, a value record shorter than its count;
// a short text record is blank-padded, as is a formatted line shorter than 72 columns).
// The first call after an open or a rewind is a priming call whose record the caller discards.
//
// Counts and widths that the file keeps in values are rounded and clamped before use, NaN taken as 0:
// text-line counts and BEWALO1/BNWALO counts below their least mean none, a TEXT/DATE last-line
// length and a TD line width are cut to 0..72. A count beyond the lines the file holds reads to the
// end of the file (eof). Text lines beyond the text array are read and dropped.
void RDCARD(int unit, bool formatted, std::string& name, std::span<float> values, int capacity, int& count,
            std::span<std::string> text, bool& eof, bool& complete, int& line_counter, int& status);

// Forgets the line the card reader holds pending from an earlier file or pass (and the rest of a
// long value record): puts back the blank name and the values 1, 1, 1, 1. Called on every open and
// rewind of an interface file before the priming call.
void reset_card_reader();

// Which records' values the following RDCARD calls convert, for a reader that uses only some kinds
// of record: those whose name wanted accepts (any record with text lines is always converted, its
// values giving its layout). The values of the other records read as zeros, the formatted fields
// checked to be numbers first when check is set (a field that is none fails the read as it would
// converted) and not looked at otherwise, which is for a file whose fields an earlier pass has
// checked. nullptr, the setting at load, converts every record. wanted must give the same answer
// for a name until the next call: the reader keeps its answer for the name asked last.
void set_card_filter(bool (*wanted)(std::string_view name), bool check);

// Writes the DATE record: values 1, 0, 4, 72 and the four identification lines of the program.
void WRDATE(int unit, bool formatted, std::string_view program, std::string_view version, std::string_view date,
            int& line_counter, int& status);

// Reads the first-level superelement of the given type from the interface file open on unit into the
// current superelement. mode = 10 x progress switch (0 reports progress) + record group (1 what an
// assembly needs, 2 and 3 also element details; 2 also concepts). result is true when every record
// was read without a record error; fatal when the reading failed as a whole. A reading that stopped
// before its end (a reader's stop, a second IDENT) is reported as failed: result false, fatal true.
// The abort test (TRMNAT) runs before each record; when it ends the command the reading stops
// there with result and fatal as they stand, and the caller's own abort test sees the end.
void REASEL(int mode, float unit_vector_tolerance, int unit, int type, bool formatted, bool& result, bool& fatal);

// Puts the lines of reader message -number into the message buffer; a number of 0 or above, or
// beyond 51, is a misuse that stops the program.
void REAMSG(int number);

// Writes the current superelement (of type and level) to the interface file open on unit: IDENT,
// DATE, the hierarchy group where it applies, the node groups, the element groups and IEND, which
// ends the file also after a failure or an abort. node_numbering 1 writes internal node numbers;
// tolerance is the unit-vector tolerance; dimension 3 (six degrees of freedom per node) or 2 (plane
// model); program, version and date name the writing program. status gets the first failure's
// status (each failure already reported), else IEND's. Returns true when every group was written;
// false after a failure or an abort (status 0), which leaves an incomplete file the caller must
// not keep as complete.
bool WRISEL(int node_numbering, float tolerance, int type, int level, int dimension, std::string_view program,
            std::string_view version, std::string_view date, int unit, bool formatted, int& status);

// Puts the lines of writer message -number into the message buffer; the caller fills its fields and
// issues it. A number of 0 or above, or one without text, is reported as a misuse ("WRIMSG") and
// the last valid number is used.
void WRIMSG(int number);

// The number of record errors after which the reading stops.
inline constexpr int kMaxRecordErrors = 100;

}  // namespace korval
