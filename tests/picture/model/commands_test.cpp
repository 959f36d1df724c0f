// The graphics commands run by the command loop from typed lines: what they
// ask, refuse, draw and store.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "assembly/params.h"
#include "graphics/drivers/drvio.h"
#include "picture/model/model.h"
#include "tests/picture/model/fixture.h"

namespace korval {
namespace {

using testkit::count_holding;
using testkit::has_text;
using testkit::ModelSession;
using testkit::recording;

// Assembly 3 (current) holds first-level superelement 1, a quadrilateral of two elements.
class GraphicsCommand : public ModelSession {
 protected:
  // Runs the lines in the session's folder, which takes the plot files; the model is saved and
  // closed after them unless keep_open.
  void run_lines(const std::vector<std::string>& lines, bool keep_open = false) {
    reset_model_display();
    start(lines);
    first_level(1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
                {{5, {1, 2, 5, 4}}, {5, {2, 3, 6, 5}}});
    assembly(3);
    include(3, 1, kUnitTransformation);
    store_current(3);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    MS5820(true);
    if (!keep_open) save_model();
    std::filesystem::current_path(before);
  }

  // The PostScript file the plots wrote into the folder; empty when there is none.
  std::string postscript_file() {
    for (const auto& e : std::filesystem::directory_iterator(folder.path()))
      if (e.path().extension() == ".PS") return e.path().string();
    return {};
  }
};

// The refusals of the dialogue, each followed by an answer it takes.
TEST_F(GraphicsCommand, RefusalsAskAgain) {
  struct Case {
    std::vector<std::string> lines;
    const char* refusal;
  };
  const Case cases[] = {
      {{"DISPLAY SPECIFIED-SUPERELEMENT 0", "1"}, "MUST BE BETWEEN 1 AND"},
      {{"DISPLAY SPECIFIED-SUPERELEMENT 7", "1"}, "SUPER ELEMENT TYPE      7 DONOT EXIST"},
      {{"DISPLAY LOAD NEXT-CONTRIBUTING-LOAD", "END"}, "No active assembly load case"},
      {{"DISPLAY LOAD LOADED-SUPERELEMENT 4", "END"}, "Illegal assembly load case 4"},
      {{"ROTATE Z-AXIS 360.5", "10"}, "ANGLE OUT OF RANGE"},
      {{"PLOT NO NO NO NONE NONE ,,,,, OTHER 0.05", "0.1"}, "ILLEGAL WIDTH"},
      {{"ZOOM IN"}, "USE \"DISPLAY\" COMMAND FIRST"},
      {{"SET GRAPHICS SHRINK-FACTOR 0.05", "0.5;;"}, "ILLEGAL VALUE OF SHRINK FACTOR"},
      {{"SET GRAPHICS SIZE-SYMBOLS NODE-NUMBERS 1.5", "3 END;;"}, "ILLEGAL SIZE VALUE"},
      {{"SET GRAPHICS EYE-DIRECTION 0 0 0", "1 1 1;;"}, "EYEPOINT DELTA TOO SMALL"},
      {{"SET PLOT FORMAT 77", "POSTSCRIPT;;"}, "Illegal plot device specified 77"},
      {{"SET GRAPHICS DEVICE 90", "DUMMY;;"}, "Illegal display device specified 90"},
      {{"SET PLOT FILE 'A B'", "PLOTS/ P;;"}, "INCONSISTENCY IN FILENAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    std::vector<std::string> lines = c.lines;
    lines.push_back("EXIT");
    run_lines(lines);
    const std::vector<std::string> out = output();
    EXPECT_EQ(count_holding(out, c.refusal), 1);
    EXPECT_FALSE(has_text(out, "ILLEGAL ALTERNATIVE")) << "a later answer was not taken";
  }
}

// The type's upper bound in the message is parameter 118.
TEST_F(GraphicsCommand, TheTypeBoundIsTheLargestType) {
  run_lines({"DISPLAY SPECIFIED-SUPERELEMENT 0", "1", "EXIT"});
  const std::vector<std::string> out = output();
  const auto line = std::find_if(out.begin(), out.end(), [](const std::string& l) {
    return l.find("MUST BE BETWEEN 1 AND") != std::string::npos;
  });
  ASSERT_NE(line, out.end());
  const std::string bound = std::to_string(integer_parameter(118));
  EXPECT_TRUE(line->ends_with(" " + bound)) << *line;
}

TEST_F(GraphicsCommand, RotateTakes360) {
  run_lines({"ROTATE Z-AXIS 360", "EXIT"});
  EXPECT_FALSE(has_text(output(), "ANGLE OUT OF RANGE"));
}

// DISPLAY draws; END at the load case ends the command without a redraw.
TEST_F(GraphicsCommand, DisplayDrawsAndEndAtTheLoadCaseDoesNot) {
  run_lines({"DISPLAY CURRENT-SUPERELEMENT", "EXIT"});
  EXPECT_TRUE(model_display_state().drawing_enabled);
  EXPECT_EQ(model_display_state().draw_type, 3);
  EXPECT_FALSE(GSCLRQ()) << "the first drawing rescales";
  run_lines({"DISPLAY LOAD LOADED-SUPERELEMENT END", "EXIT"});
  EXPECT_FALSE(model_display_state().drawing_enabled);
  EXPECT_TRUE(GSCLRQ());
}

// ZOOM IN by four typed coordinates zooms; a DISPLAY after it shows the whole model again.
TEST_F(GraphicsCommand, DisplayAfterZoomShowsTheWholeModel) {
  run_lines({"DISPLAY CURRENT-SUPERELEMENT", "ZOOM IN 0.3 0.3 0.6 0.6", "EXIT"});
  EXPECT_TRUE(GETZOM());
  run_lines(
      {"DISPLAY CURRENT-SUPERELEMENT", "ZOOM IN 0.3 0.3 0.6 0.6", "DISPLAY CURRENT-SUPERELEMENT", "EXIT"});
  EXPECT_FALSE(GETZOM());
}

// PLOT with every answer at its default plots the last display; with nothing chosen it says so and
// opens no file; two plots are two pages of one file, which a change of the format closes.
TEST_F(GraphicsCommand, PlotsGoToOneFileUntilTheFormatChanges) {
  run_lines({"SET PLOT FORMAT POSTSCRIPT;;", "PLOT NO NO NO NONE NONE ;;A4", "EXIT"});
  EXPECT_EQ(count_holding(output(), "NOTHING TO PLOT"), 1);
  EXPECT_EQ(postscript_file(), "");

  run_lines(
      {"SET PLOT FORMAT POSTSCRIPT;;", "DISPLAY CURRENT-SUPERELEMENT", "PLOT;;A4", "PLOT YES;;A4", "EXIT"});
  EXPECT_EQ(count_holding(output(), "PLOTTING COMPLETED"), 2);
  EXPECT_EQ(integer_parameter(155), 1);
  const std::string path = postscript_file();
  ASSERT_NE(path, "");
  ENDDEV(0);
  int status = 0;
  CLSPLT(90, integer_parameter(156), status);
  const std::string ps = testkit::slurp(path);
  // Pages that draw something (the driver opens a further page after the last clear, which stays
  // empty).
  std::size_t pages = 0;
  for (std::size_t at = ps.find("%%Page:"); at != std::string::npos;) {
    const std::size_t next = ps.find("%%Page:", at + 1);
    if (ps.substr(at, next == std::string::npos ? std::string::npos : next - at).find("KoV") !=
        std::string::npos)
      ++pages;
    at = next;
  }
  EXPECT_EQ(pages, 2u);

  run_lines({"SET PLOT FORMAT POSTSCRIPT;;", "PLOT YES;;A4", "SET PLOT FORMAT TAVEX-NEUTRAL;;", "EXIT"});
  EXPECT_EQ(integer_parameter(155), 0);
}

// The bytes a full disk takes before it refuses: the PostScript prolog (about 7.7 kB) goes in.
long written = 0;
long write_until_full(int descriptor, const unsigned char* bytes, std::size_t n) {
  if (written + static_cast<long>(n) > 10000) return -ENOSPC;
  const long done = ::write(descriptor, bytes, n);
  if (done > 0) written += done;
  return done < 0 ? -errno : done;
}

// A hardcopy device whose open cannot write (its file on a full disk) ends the command with the
// open's message; a write that fails during the plot is reported with the file's name, not as a
// completed plot. Either way the file is closed and the next PLOT opens it again.
TEST_F(GraphicsCommand, FailedWritesAreNoCompletedPlots) {
  set_piece_writer([](int, const unsigned char*, std::size_t) -> long { return -ENOSPC; });
  run_lines({"SET PLOT FORMAT POSTSCRIPT;;", "DISPLAY CURRENT-SUPERELEMENT", "PLOT;;A4", "EXIT"});
  set_piece_writer(nullptr);
  std::vector<std::string> out = output();
  EXPECT_EQ(count_holding(out, "ERROR WHEN OPENING PLOT       FILE"), 1);
  EXPECT_FALSE(has_text(out, "PLOTTING COMPLETED"));
  EXPECT_EQ(integer_parameter(155), 0);
  EXPECT_NE(IGDEV() % 100, 90) << "the plot device stayed current";

  written = 0;
  set_piece_writer(write_until_full);
  run_lines({"SET PLOT FORMAT POSTSCRIPT;;", "DISPLAY CURRENT-SUPERELEMENT", "PLOT;;A4", "EXIT"});
  set_piece_writer(nullptr);
  out = output();
  EXPECT_EQ(count_holding(out, "ERROR WHEN WRITING PLOT FILE"), 1);
  EXPECT_EQ(count_holding(out, "NO SPACE LEFT ON DEVICE"), 1);
  EXPECT_FALSE(has_text(out, "PLOTTING COMPLETED"));
  EXPECT_EQ(integer_parameter(155), 0);
  EXPECT_NE(IGDEV() % 100, 90) << "the plot device stayed current";
}

// SET GRAPHICS: the defaults that are the opposite of the present state, and those that are it.
TEST_F(GraphicsCommand, SetGraphicsOffersItsDefaults) {
  // Each menu whose default is looked at ends its line, so that its prompt is shown.
  // Each menu whose default is looked at ends its line, so that its prompt is shown; each option
  // starts a line, for the rest of the line after an option is skipped.
  run_lines({"SET GRAPHICS HIDDEN", "ON", "HIDDEN", ",", "PRESENTATION FILLED-ELEMENTS", ",",
             "COLOUR-SUPERELEMENTS", ",", "END", "CHARACTER-TYPE", ",", "ALTERNATIVE-SCREEN-DEVICE", ",",
             "END END", "EXIT"});
  const std::vector<std::string> out = output();
  EXPECT_TRUE(has_text(out, "HIDDEN? /ON/")) << "hidden lines start off";
  EXPECT_TRUE(has_text(out, "HIDDEN? /OFF/"));
  EXPECT_TRUE(has_text(out, "ELEMENT FILL? /ON/"));
  EXPECT_TRUE(has_text(out, "Colour superelements? /ON/"));
  EXPECT_TRUE(has_text(out, "SET GRAPHICS CHARACTER-TYPE? /SOFTWARE/"));
  EXPECT_TRUE(has_text(out, "SET GRAPHICS ALTERNATIVE-SCREEN-DEVICE? /OFF/"));
  EXPECT_FALSE(GHIDDN()) << "the second HIDDEN took its default, OFF";
  EXPECT_TRUE(GELFIL());
  EXPECT_TRUE(display_mode_state().colour_superelements);
}

// Sizes go to the parameter, the picture setting and the model file at once; ALTERNATIVE ON from
// -33 makes the screen's code 3372.
TEST_F(GraphicsCommand, SetGraphicsStoresSizesAndTheAlternativeScreen) {
  run_lines({"SET GRAPHICS SIZE-SYMBOLS NODE-NUMBERS 5 END", "ALTERNATIVE-SCREEN-DEVICE ON;;", "EXIT"}, true);
  EXPECT_FLOAT_EQ(real_parameter(212), 5.0F);
  EXPECT_FLOAT_EQ(GPIREA(8), 5.0F);
  std::int32_t unused = 0;
  float stored = 0.0F;
  int status = 0;
  GDBVDT(unused, 0, stored, 8 + 4, status);
  EXPECT_FLOAT_EQ(stored, 5.0F) << "the model file's real item of setting 8";
  save_model();
  EXPECT_EQ(integer_parameter(153), 33);
  EXPECT_EQ(IGDEV() / 100, 33);
}

}  // namespace
}  // namespace korval

namespace korval {
namespace {

// LABEL draws every label chosen so far in the command at each choice: the node symbols twice, the
// boundary-condition symbols once.
class LabelCommand : public testkit::ModelSession {
 protected:
  static void forget_drawing(std::string_view line) {
    if (line.starts_with("ANNSYM")) testkit::recording().requests.clear();
  }
};

TEST_F(LabelCommand, EachChoiceDrawsTheLabelsChosenSoFar) {
  start({"DISPLAY CURRENT-SUPERELEMENT", "LABEL NODE-SYMBOLS ALL-NODES", "BOUNDARY-CONDITION-SYMBOLS END",
         "EXIT"});
  std::vector<int> nodes;
  first_level(1, {{0, 0, 0}, {1, 0, 0}}, {{2, {1, 2}}}, &nodes);
  int fixed = IPNONE, status = 0;
  NEWBND(0, {1, 0, 0, 0, 0, 0}, nodes[0], IPNONE, fixed, status);
  PNODIP(nodes[0], 0, 2, fixed);
  store_current(1);
  record();
  set_picture_call_observer(forget_drawing);
  run();
  set_picture_call_observer(nullptr);
  // Symbol 4 is five strokes a node, the bar of a fixed translation two.
  EXPECT_EQ(draws(), 2 * (5 + 5) + 2);
}

}  // namespace
}  // namespace korval
