#include "assembly/startup.h"

#include <array>

#include "cmdinput/cmdinput.h"
#include "interface/listing.h"
#include "modeldb/harpen.h"
#include "modeldb/togrim.h"
#include "picture/picture.h"
#include "shell/registry.h"
#include "support/btree.h"
#include "support/faldor.h"
#include "support/ident.h"
#include "support/messages.h"
#include "support/numbra.h"
#include "support/print.h"
#include "support/text.h"
#include "support/fixtext.h"
#include "support/utility.h"

namespace korval {

namespace {

constexpr std::string_view kBuildDate = "May 13 2014";

}  // namespace

void KRVVER(std::string& program, std::string& description, std::string& version, std::string& field4,
            std::string& field5, std::string& date) {
  FillVersionRecord(program, description, version, field4, field5, date, "KORVAL",
                    "Preprocessor for Assembly of Super Elements", "7.5-01", kBuildDate);
}

void KRVREG() {
  WUPCLR();
  // The order fixes the names VERSION_0 .. VERSION_13.
  const std::array<VersionRoutine, 14> routines = {
      KRVVER,
      VRSRNK,
      VRSINP,
      VRSVIM,
      VRSHRP,
      VRSTOG,
      VRSMSG,
      VRSPRT,
      VRSNUM,
      VRSBTR,
      VRSUTL,
      VRSTXT,
      VRSMSK,
      VRSELT,
  };
  for (VersionRoutine routine : routines) REGVRS(routine);
}

}  // namespace korval
