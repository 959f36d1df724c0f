// The model display: the program's graphics commands and the drawing of the
// model through the picture module.
//
// The drawing walks the superelement chosen for display down its tree of
// instances to the first-level superelements, each placed by its accumulated
// transformation (kept on the instance), and draws their elements by faces,
// outlines or symbols; optionally a second superelement, the one INCLUDE is
// positioning, with the display transformation; node symbols,
// boundary-condition symbols and node numbers; and the loads of the display
// kind with their legend. Every drawing runs inside the sub-area loop of
// picture/subarea.h and leaves the device it started on current.
//
// The commands: DISPLAY (DISPCM), PLOT (PLOTCM, with the plot-file dialogue
// PLTFIL), ZOOM (ZOOMCM), ROTATE (ROTACM), LABEL (ANNSYM), SET PLOT (KRVSPL)
// and SET GRAPHICS (KRVSEG), and the picking set-up (INIPCK, PCKSET). They
// read through command input and the model through the put/get library; what
// belongs to the program above (its parameters, its numbered dialogue texts,
// its redraw) they reach through the ProgramServices the program installs.
//
// A TransformationMatrix is 12 reals by columns: the 3 x 3 rotation, then
// the translation; a point p goes to R p + t.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korval {

using TransformationMatrix = std::array<float, 12>;

// The unit transformation.
inline constexpr TransformationMatrix kUnitTransformation = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// ---- What the program above provides ----

// A numbered menu as the program's dialogue table holds it.
struct DialogueMenuText {
  std::string title;
  std::vector<std::string> alternatives;
  int default_index = 0;  // 0 none
};

struct ProgramServices {
  int (*get_integer)(int number) = nullptr;                       // GETI
  float (*get_real)(int number) = nullptr;                        // GETR
  std::string (*get_text)(int number, int width) = nullptr;       // GETC, cut or padded to width
  void (*put_integer)(int number, int value) = nullptr;           // PUTI
  void (*put_real)(int number, float value) = nullptr;            // PUTR
  void (*put_text)(int number, std::string_view text) = nullptr;  // PUTC
  void (*menu)(int number, DialogueMenuText& menu) = nullptr;     // KRVNXA of -number
  std::string (*prompt)(int number) = nullptr;                    // KRVNXT of -number
  void (*message)(int number) = nullptr;  // KRVMSG of number (negative) into the buffer
  void (*redraw)() = nullptr;             // KRVRDW
};

// Installs the program's services; the commands stop naming "KRVSRV" without them.
void set_program_services(const ProgramServices& services);

// ---- The display records ----

// What LABEL and the drawing put at the nodes.
struct LabelOptions {
  int node_symbol_kind = 0;  // 0 none, 1 all nodes, 2 super nodes only (0-8 accepted)
  int bc_symbols = 0;        // 0 off, 1 on
  int number_kind = 0;       // 0 none, 1 internal, 2 connections, 5 first triplet, 6 external numbers,
                             // 7 every triplet, 9 non-coupled, 10 coupled (0-10 accepted)
  int type_filter = 0;       // 0 any
  int index_filter = 0;      // 0 any
  int coordinate_form = 0;   // always 0
  bool labels_on = false;
  float node_symbol_size = 0.0F;  // mm
  float bc_symbol_size = 0.0F;
  float number_size = 0.0F;
};

// The model display state shared with the program.
struct ModelDisplayState {
  LabelOptions labels;
  int draw_type = 0;  // the superelement to draw
  int draw_index = 0;
  int included_type = 0;         // 0 none: a second superelement drawn with the display transformation
  bool drawing_enabled = false;  // false until DRWINI
  TransformationMatrix transformation = kUnitTransformation;  // the display transformation
};

// What the display shows besides the mesh.
struct DisplayModeState {
  std::string legend_title = std::string(10, ' ');
  int kind = 0;    // 0 mesh, 1 superelement, 2 loaded superelement, 3 first and 5 next contributing load,
                   // 4 located superelement
  int redraw = 0;  // 1 while a redraw of the same display is wanted
  int class_low = 0;
  int class_high = 0;
  int shared_class = 0;
  int saved_first = 0;
  int active_case = 0;        // item 1
  int contributing_case = 0;  // item 2
  bool colour_superelements = false;
  bool instance_found = false;
  bool loads_collected = false;
};

// The model display state.
ModelDisplayState& model_display_state();

// The display mode state.
DisplayModeState& display_mode_state();

// ---- Setters ----

// Clears the colour-superelements and instance-found flags.
void CLRDSM();
// Sets the display kind and its class words from mode 1-6; another mode does nothing.
void SETDSM(int mode);
// Item 1 (active assembly load case) or 2 (contributing load case); another item does nothing.
void GDSITM(int item, int& value);
// Stores item 1 or 2.
void PDSITM(int item, int value);
// Stores the superelement to draw and the included type, enables drawing, resets the display
// transformation to the unit matrix.
void DRWINI(int type, int index, int included);
// Stores drawing switch 1-15; another number stops naming "DWESIN".
void DWESIN(int number, int value);
// Drawing switch number (1-15).
int drawing_switch(int number);

// ---- Drawing ----

// Draws the model on the current device (see the comment at the top); keep_labels 1 keeps the label
// options, 0 resets them from the program parameters.
void DRWMOD(bool draw_model, int keep_labels, bool frame_and_axes);

// Size (the box diagonal, at least 1.0) and centre of the model below superelement type.
void DRWEXT(int type, int tag_number, int tag_value, float& extent, std::array<float, 3>& centre,
            int& status);

// The box of the current superelement's nodes (with tag tag_number equal to tag_value when
// tag_number > 0): minimum x, y, z, then maximum; zero without nodes.
void NODBOX(int tag_number, int tag_value, std::array<float, 6>& box);

// Widens accumulated (minimum, maximum) by the 8 corners of box through transformation; first starts
// it with the first corner and is cleared.
void BOXTRN(bool& first, const TransformationMatrix& transformation, const std::array<float, 6>& box,
            std::array<float, 6>& accumulated);

// One step of the walk over the instances below start: first starts it; done at the end; next the
// instance reported, with its type, index and accumulated transformation.
void DRWLOP(bool first, bool first_level_only, int tag_number, int tag_value, int start, bool& done,
            int& next, int& type, int& index, TransformationMatrix& transformation, int& status);

// Draws the tree of superelement type through transformation (the loads and legend of the display
// kind with it).
void DRWTRE(const TransformationMatrix& transformation, int type, int tag_number, int tag_value, float shrink,
            int line_code, int back_face, int colour, int line_type, int presentation, float symbol_size,
            int& status);

// DRWTRE for PLOT: no loads, no boxes, no legend.
void PLTTRE(const TransformationMatrix& transformation, int type, int tag_number, int tag_value, float shrink,
            int line_code, int back_face, int colour, int line_type, int presentation, float symbol_size,
            int& status);

// Draws the elements of the current superelement; mode 0 (1 accepted, anything else stops naming
// "DRWSEL").
void DRWSEL(const TransformationMatrix& transformation, int tag_number, int tag_value, float shrink,
            int line_code, int back_face, int colour, int line_type, int presentation, int mode,
            float symbol_size);

// Node symbols, boundary-condition symbols and node numbers of the current superelement, each node a
// pickable picture element in colour.
void DWNNSY(const TransformationMatrix& transformation, int tag_number, int tag_value,
            const LabelOptions& labels, int colour);

// DWNNSY for PLOT: no pickable elements, no colour at the start, number kinds 0-8.
void DRWNSY(const TransformationMatrix& transformation, int tag_number, int tag_value,
            const LabelOptions& labels);

// The origin symbol: three shafts of size along the axes; kind 2 adds " O", 3 " ORIGIN".
void DRWORI(int kind, float size);

// ---- Symbols, outlines and the title block ----

// Node symbol kind 1-7 at point (another kind stops naming "NDSYMB").
void NDSYMB(int kind, float size, const std::array<float, 3>& point);
// Direction symbol kind 101-112 at point along direction; offset moves kinds 103-106 along it.
void DISYMB(int kind, float size, float offset, const std::array<float, 3>& point,
            const std::array<float, 3>& direction);
// Element symbol 201-203 between two points (203: a line, then a circle about the second).
void ELSYMB(int kind, const std::array<float, 3>& first, const std::array<float, 3>& second, float size);
// Moves or draws through points in the node order, drawing with line_code where flags say so.
void ELOUTL(std::span<const std::array<float, 3>> points, std::span<const int> order,
            std::span<const int> flags, int line_code);

// The outline of an element type: its node order and draw flags; false for a type without one.
bool element_outline(int type, std::span<const int>& order, std::span<const int>& flags);

// One stroke of a symbol: (x, y) in symbol units, pen 0 move, 1 draw.
struct SymbolStroke {
  float x, y;
  int pen;
};

// The strokes of node symbol 1-7, direction symbol 101-112 or element symbol 201-202; empty for
// another kind.
std::span<const SymbolStroke> symbol_strokes(int kind);

// The plot title block (see PLTBLK in the source); text_box (3 reals) and free_area (minimum x,
// maximum x, minimum y, maximum y) are results.
void PLTBLK(float size, float scale, bool value_form, int type, int index, int level, int load_case,
            std::span<const std::string> lines, int line_count, std::string_view family,
            std::string_view program, std::string_view version, bool landscape,
            std::array<float, 3>& text_box, std::array<float, 4>& free_area);

// The SCALE value of the title block, right-aligned in its field; empty when scale is not above 0.
std::string scale_text(float scale, bool value_form, int& label_width);

// ---- Load display ----

// Builds the load trees of the display kind.
void LDSINI();
// Builds the legend classes and entries and the legend title.
void LDSCOL();
// Colour (and line type) of instance (type, index) from its legend class.
void LDSSEL(int type, int index, int& colour, int& line_type);
// Writes the summed factor of instance (type, index) at the centre of its box.
void LDSDRW(int type, int index, const std::array<float, 3>& minimum, const std::array<float, 3>& maximum);
// The summed factor (kinds 3 and 5) or count (kind 2) of instance (type, index); false when none.
bool load_value(int type, int index, float& value);
// The legend entries LDSCOL made: names and values.
void load_legend(std::vector<std::string>& names, std::vector<int>& values);

// ---- Commands ----

// DISPLAY; picture_exists is set false at the start and true when a picture was drawn.
void DISPCM(bool& picture_exists);
// The LOAD dialogue of DISPLAY.
void DSPLOD();
// Redraws the model for DISPLAY.
void DSPRDW(bool& picture_exists, bool frame_and_axes);
// PLOT.
void PLOTCM(bool& picture_exists);
// The plot-file name dialogue.
void PLTFIL();
// ZOOM.
void ZOOMCM(int ignored, bool& zoom_valid);
// ROTATE; report is true once an angle was taken.
void ROTACM(int ignored, bool& report);
// LABEL.
void ANNSYM(int ignored);
// SET PLOT.
void KRVSPL();
// SET GRAPHICS; true when the eye direction changed.
bool KRVSEG();

// The end of the run: the plot file left open by PLOT is closed once its device is released
// (ENDDEV), so that what the release wrote (a trailer) is in it.
void close_plot_file_at_end();

// ---- Picking set-up ----

// Switches graphics-window input on or off; on registers NODE and SET and fills the SET table.
void INIPCK(bool on);
// Fills the SET pick table with the names of the current superelement's sets.
void PCKSET(int& status);

// ---- Tests ----

// The model display and mode states, the switches and the load trees back to their start.
void reset_model_display();

}  // namespace korval
