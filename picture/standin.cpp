// The recording stand-in for the parts of the picture module this build does
// not have yet: the model drawing, the picking set-up and the graphics
// commands. It keeps what the program
// puts into them, records every call, and draws nothing; the graphics
// commands answer that they are not available.

#include <string>

#include "picture/picture.h"
#include "picture/state.h"
#include "shell/registry.h"
#include "support/fixtext.h"
#include "support/messages.h"
#include "support/stops.h"

namespace korval {

using vimo::Recorded;

namespace {

// The stand-in's state record.
struct StandInState {
  ModelDisplayState display_state;
};

StandInState& standin() {
  static StandInState state;
  return state;
}

}  // namespace

namespace vimo {

void reset_standin() {
  standin() = StandInState{};
}

}  // namespace vimo

ModelDisplayState& model_display_state() {
  return standin().display_state;
}

// ---- Drawing

void SETDSM(int mode) {
  Recorded call("SETDSM", mode);
}

void CLRDSM() {
  Recorded call("CLRDSM");
  standin().display_state.options[0] = 0;
  standin().display_state.options[1] = 0;
}

void DRWINI(int type, int index, int third) {
  Recorded call("DRWINI", type, index, third);
  ModelDisplayState& d = standin().display_state;
  d.draw_type = type;
  d.draw_index = index;
  d.load_word = third;
  d.drawing_set_up = true;
  d.transformation = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
}

void DRWMOD(bool draw, int mode, bool picture) {
  Recorded call("DRWMOD", draw, mode, picture);
}

void DRWEXT(int type, int index, int third, float& size, std::array<float, 3>& centre, int& status) {
  Recorded call("DRWEXT", type, index, third);
  size = 1.0F;
  centre = {0.0F, 0.0F, 0.0F};
  status = 0;
}

// ---- Picking set-up

void INIPCK(int mode) {
  Recorded call("INIPCK", mode);
}

void PCKSET(int& status) {
  Recorded call("PCKSET");
  status = 0;
}

// ---- Graphics commands

void DISPCM(bool& picture_exists) {
  Recorded call("DISPCM", picture_exists);
  not_available("DISPLAY");
}

void ANNSYM(int input_mode) {
  Recorded call("ANNSYM", input_mode);
  not_available("LABEL");
}

void ROTACM(int input_mode, bool& spoilt) {
  Recorded call("ROTACM", input_mode, spoilt);
  not_available("ROTATE");
}

void ZOOMCM(int input_mode, bool& zoom_valid) {
  Recorded call("ZOOMCM", input_mode, zoom_valid);
  not_available("ZOOM");
}

void PLOTCM(bool& picture_exists) {
  Recorded call("PLOTCM", picture_exists);
  not_available("PLOT");
}

bool KRVSEG() {
  Recorded call("KRVSEG");
  not_available("SET GRAPHICS");
  return false;
}

void KRVSPL() {
  Recorded call("KRVSPL");
  not_available("SET PLOT");
}

}  // namespace korval
