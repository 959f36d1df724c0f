// The SVG driver by order scripts: byte goldens worked out by hand (the
// document head, paths with their steps, subpaths, dashes, caps and joins,
// texts, markers, fills with their patterns and gradients, arcs), its own
// files and their names, and every fixture checked by xmllint and rendered by
// rsvg-convert with pixel probes.
#include "graphics/drivers/svg/svg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/core/devices.h"
#include "tests/drivers/filedriver.h"
#include "tests/drivers/renderers.h"

namespace korval {
namespace {

// The head of a document of the default page, 150 x 150 mm.
std::string head(const std::string& title = "KOLP-F SVG", int w = 150, int h = 150, int vw = 8191,
                 int vh = 8191) {
  const std::string sw = std::to_string(w), sh = std::to_string(h), svw = std::to_string(vw),
                    svh = std::to_string(vh);
  return "<?xml version=\"1.0\" standalone=\"no\"?>\n"
         "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"\n"
         "  \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
         "<svg width=\"" +
         sw + "mm\" height=\"" + sh +
         "mm\" version=\"1.1\"\n"
         "     viewBox=\"0 0 " +
         svw + " " + svh +
         "\" preserveAspectRatio=\"none\"\n"
         "     xmlns=\"http://www.w3.org/2000/svg\">\n"
         "<title>" +
         title +
         "</title>\n"
         "<rect x=\"0\" y=\"0\" width=\"" +
         svw + "\" height=\"" + svh + "\" fill=\"#ffffff\" />\n";
}

// A picture's group on the default page: the standard width 0.2 mm is 10.92 units.
const std::string kGroup = "<g id=\"1\" stroke-width=\"10.9\">\n";
const std::string kLine = "<path fill=\"none\" stroke=\"#000000\"";

class Svg : public testkit::DriverFile {
 protected:
  Svg() : DriverFile(DVSVG, "plot.svg") {}
  // Opened on the file with the options from option 2 on, one user unit per window unit, a
  // picture begun.
  void start(std::initializer_list<int> options = {}) {
    open(kSvgCode, options);
    identity(8191);
    script.picture(1);
  }
  // What the file holds after the document head and the group.
  std::string drawn() { return after(head().size() + kGroup.size()); }
  // Device texts 1 (the own file) and 2 (the title) for the next open.
  void texts(const std::string& name, const std::string& title) {
    const std::array<std::string, 2> t = {name, title};
    DEVOPT(0, {}, 0, {}, 2, t);
  }
};

// ---- Documents ----

TEST_F(Svg, TheDocumentHeadOfTheDefaultPageAndOfA4) {
  start();
  script.picture(0);
  script.csv(kAttributeOrder, kClearAttribute, 255);
  EXPECT_EQ(testkit::slurp(path_), head() + kGroup + "</g>\n</svg>\n");
  // 297 x 210 mm: the shorter side 8191 units, the longer round(8191 x 297 / 210) = 11584.
  rewind();
  open(kSvgCode, {0, 0, 0, 297, 210});
  script.picture(7);
  EXPECT_EQ(contents(), head("KOLP-F SVG", 297, 210, 11584, 8191) + "<g id=\"7\" stroke-width=\"7.8\">\n");
  DriverBlock& b = driver_block();
  EXPECT_EQ(b.P(2), 0);
  EXPECT_EQ(b.P(4), 33);
}

TEST_F(Svg, CapabilitiesAndTheTextExtent) {
  open(kSvgCode, {0, 0, 25, 297, 210});  // hatch cells of 2.5 mm
  DriverBlock& b = driver_block();
  b.order.fill(0);
  for (int k = 1; k <= 8; ++k) b.set_cap(k, 1.0F);
  script.control(kCapabilityLetter, 30, {1, 8, 81});
  const std::vector<int> want = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 33, 20, 1, 4, 0, 255, 1, 2, 0, 0, 0, 0};
  for (int k = 1; k <= 24; ++k) EXPECT_EQ(b.item(k), want[static_cast<std::size_t>(k - 1)]) << k;
  EXPECT_FLOAT_EQ(b.cap(1), 297.0F / 210);
  EXPECT_FLOAT_EQ(b.cap(2), 1.0F);
  EXPECT_FLOAT_EQ(b.cap(4), 0.21F);
  EXPECT_FLOAT_EQ(b.cap(5), 2.5F * 8191 / 210 * 0.125F / 8191);
  EXPECT_FLOAT_EQ(b.cap(6), 50.0F);
  EXPECT_FLOAT_EQ(b.cap(7), 1.0F);
  // 'J' in the core's form: the text's length along the baseline in the face's extent.
  script.csv(kAttributeOrder, kFontAttribute, 2);  // extent factor 0.782
  script.control(kTextExtentLetter, 4, {word_of(0.01F), word_of(0.0F), word_of(0.0F), word_of(0.02F)});
  EXPECT_FLOAT_EQ(real_of(b.P(0)), 0.01F * 4 * 0.782F);
  EXPECT_FLOAT_EQ(real_of(b.P(1)), 0.0F);
  EXPECT_FLOAT_EQ(real_of(b.P(3)), 0.02F);
  EXPECT_EQ(script.status(), 0);
}

TEST_F(Svg, TheTitleIsWellFormedText) {
  texts("", "A&B<^C>\"\xe9\x01\tz");
  start();
  EXPECT_NE(testkit::slurp(path_).find("\n<title>A&#38;B&#60;\nC&#62;&#34;&#233;\tz</title>\n"),
            std::string::npos);
}

// A device clear below 255 makes the next picture a document of its own; 255 ends the last.
TEST_F(Svg, ADocumentPerClear) {
  start();
  script.picture(0);
  script.csv(kAttributeOrder, kClearAttribute, 0);
  script.picture(2);
  script.picture(0);
  script.csv(kAttributeOrder, kClearAttribute, 255);
  EXPECT_EQ(testkit::slurp(path_), head() + kGroup + "</g>\n</svg>\n" + head() +
                                       "<g id=\"2\" stroke-width=\"10.9\">\n</g>\n</svg>\n");
}

// A document that ends inside a picture, or inside a path or a text, is closed whole.
TEST_F(Svg, ADocumentEndingInsideAPictureIsWellFormed) {
  start();
  script.move(100, 100);
  script.draw(400, 100);
  script.csv(kAttributeOrder, kClearAttribute, 255);
  EXPECT_EQ(testkit::slurp(path_), head() + kGroup + kLine + " d=\"M100 8091h300\" />\n</g>\n</svg>\n");
  KORVAL_NEED_PROGRAM("xmllint");
  const testkit::ProgramRun lint = testkit::xmllint(path_, dir_.path());
  EXPECT_EQ(lint.status, 0) << lint.err;
}

// The driver's own files: text 1 + ".svg", the character before ".svg" advanced per document.
TEST_F(Svg, OwnFilesAdvanceTheirNames) {
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  struct Case {
    std::string name;
    int documents;
    std::vector<std::string> files;  // the first, the second ... and the last
  };
  const std::vector<Case> cases = {
      {"plot", 2, {"plot.svg", "plou.svg"}},           {"plo9", 2, {"plo9.svg", "ploA.svg"}},
      {"ploZ", 2, {"ploZ.svg", "ploa.svg"}},           {"ploz", 2, {"ploz.svg", "plo0.svg"}},
      {"pl.", 3, {"pl..svg", "pl.0.svg", "pl.1.svg"}},  // "." does not advance: a "0" goes before ".svg"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    texts(c.name, "");
    script.run(kInitialise);
    open(kSvgCode, {});
    DriverBlock& b = driver_block();
    b.P(5) = 1;
    script.run(kControlRequest);  // descriptor 1 and a text 1: the driver's own file
    for (int d = 1; d <= c.documents; ++d) {
      script.picture(d);
      script.picture(0);
      script.csv(kAttributeOrder, kClearAttribute, d < c.documents ? 0 : 255);
    }
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      const std::string text = testkit::slurp(c.files[i]);
      EXPECT_EQ(text,
                head() + "<g id=\"" + std::to_string(i + 1) + "\" stroke-width=\"10.9\">\n</g>\n</svg>\n")
          << c.files[i];
    }
    EXPECT_EQ(script.status(), 0);
  }
  // After 62 documents the names would come round to the first: a character is appended.
  texts("x", "");
  open(kSvgCode, {});
  driver_block().P(5) = 1;
  script.run(kControlRequest);
  for (int d = 1; d <= 64; ++d) {
    script.picture(d);
    script.picture(0);
    script.csv(kAttributeOrder, kClearAttribute, d < 64 ? 0 : 255);
  }
  for (const char* name : {"x.svg", "z.svg", "0.svg", "Z.svg", "a.svg", "w.svg", "w0.svg", "w1.svg"})
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  EXPECT_NE(testkit::slurp("x.svg").find("<g id=\"1\""), std::string::npos);  // not written over
  EXPECT_NE(testkit::slurp("w0.svg").find("<g id=\"63\""), std::string::npos);
  // A file that cannot be opened is a driver error at the next 'C'.
  texts("missing/plot", "");
  open(kSvgCode, {});
  driver_block().P(5) = 1;
  script.run(kControlRequest);
  EXPECT_EQ(script.status(), 234);
  std::filesystem::current_path(was);
}

// ---- Paths ----

TEST_F(Svg, PathsWithStepsAndSubpathsYFlipped) {
  start();
  script.move(100, 100);
  script.draw(400, 100);  // "h"
  script.draw(400, 500);  // "v", negated
  script.move(1000, 1000);
  script.draw(1000, 2000);  // a subpath of the same element: "m" from the last end
  script.draw(1300, 2400);  // "l"
  script.picture(0);
  EXPECT_EQ(drawn(), kLine + " d=\"M100 8091h300v-400m600 -500\nv-1000l300 -400\" />\n</g>\n");
}

TEST_F(Svg, PolylinesGoOnInHundredsAndElementsCloseAfterFiveHundredPoints) {
  start();
  // Three polylines of 300 points: the first two go into one element, the third starts another.
  for (int p = 0; p < 3; ++p) {
    script.move(0, 100.0F * p);
    for (int i = 1; i < 300; ++i) script.draw(static_cast<float>(i), 100.0F * p + static_cast<float>(i % 2));
  }
  script.picture(0);
  const std::string all = drawn();
  std::size_t elements = 0, subpaths = 0;
  for (std::size_t at = all.find("<path"); at != std::string::npos; at = all.find("<path", at + 1))
    ++elements;
  for (std::size_t at = all.find('m'); at != std::string::npos; at = all.find('m', at + 1)) ++subpaths;
  EXPECT_EQ(elements, 2u);
  EXPECT_EQ(subpaths, 1u);
  // 299 steps each, in steps of one unit: "l1 -1" or "l1 1".
  std::size_t steps = 0;
  for (std::size_t at = all.find('l'); at != std::string::npos; at = all.find('l', at + 1)) ++steps;
  EXPECT_EQ(steps, 3u * 299u + 4u);  // and the two of each "fill"
}

TEST_F(Svg, DashesCapsJoinsAndWidths) {
  struct Case {
    std::vector<std::array<int, 3>> orders;  // class, kind, value
    std::string attributes;
  };
  // D = 2 mm = 109 units, the standard width w = 11 units.
  const std::vector<Case> cases = {
      {{{8, 1, 3}}, " stroke-dasharray=\"11,98\" d=\"M100 8091\nh300"},    // past 63 in the path data
      {{{8, 1, 4}}, " stroke-dasharray=\"109,109\"\n d=\"M100 8091h300"},  // past 60 in the attributes
      {{{8, 1, 5}}, " stroke-dasharray=\"109,49,11,48\"\n d=\"M100 8091h300"},
      {{{8, 1, 9}}, " d=\"M100 8091h300"},                                              // above 5: solid
      {{{12, 3, 20}, {8, 1, 4}}, " stroke-dasharray=\"218,218\"\n d=\"M100 8091h300"},  // dash factor 2
      {{{8, 2, 255}}, " stroke-width=\"87.4\" d=\"M100 8091\nh300"},  // the widest: 8 x the standard
      {{{8, 2, 64}}, " stroke-width=\"5.5\" d=\"M100 8091\nh300"},    // half the standard
      {{{8, 2, 128}}, " d=\"M100 8091h300"},                          // the standard
      {{{12, 2, 30}}, " stroke-width=\"32.8\" d=\"M100 8091\nh300"},  // 3 x the standard
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    rewind();
    start();
    for (const auto& o : c.orders) script.csv(o[0], o[1], o[2]);
    script.move(100, 100);
    script.draw(400, 100);
    script.picture(0);
    EXPECT_EQ(drawn(), kLine + c.attributes + "\" />\n</g>\n");
  }
  // Caps and joins by the escapes; a cap makes a dot's dash one unit.
  rewind();
  start();
  DriverBlock& b = driver_block();
  b.item(1) = 5;  // held to 2: round
  script.control(kEscapeGiveLetter, 2335, {1, 1, 0, 81});
  b.item(1) = 1;
  script.control(kEscapeGiveLetter, 2336, {1, 1, 0, 81});
  script.csv(kAttributeOrder, kLineTypeAttribute, 3);
  script.move(100, 100);
  script.draw(400, 100);
  b.item(1) = 0;
  b.set_cap(1, 2.5F);
  script.control(kEscapeGiveLetter, 2336, {1, 1, 1, 81});
  script.move(100, 200);
  script.draw(400, 200);
  script.picture(0);
  EXPECT_EQ(drawn(), kLine +
                         " stroke-dasharray=\"1,108\" stroke-linecap=\"round\"\n stroke-linejoin=\"bevel\" "
                         "d=\"M100 8091h300\" />\n" +
                         kLine +
                         " stroke-dasharray=\"1,108\" stroke-linecap=\"round\"\n stroke-miterlimit=\"2.5\" "
                         "d=\"M100 7991h300\" />\n</g>\n");
}

TEST_F(Svg, DotsAndPoints) {
  start();
  script.csv(kAttributeOrder, kLineTypeAttribute, 2);
  script.move(100, 100);
  script.draw(400, 100);
  script.draw(400, 500);  // a line of one width at each point after the first
  script.csv(kAttributeOrder, kLineTypeAttribute, 1);
  script.move(1000, 1000);
  script.draw(1000, 1000);  // a point is widened to one line width
  script.picture(0);
  EXPECT_EQ(drawn(),
            kLine + " d=\"M395 8091h11m-11 -400h11\" />\n" + kLine + " d=\"M995 7191h11\" />\n</g>\n");
}

// ---- Texts ----

TEST_F(Svg, TextsInGroupsThatPlaceThem) {
  start();
  script.csv(kAttributeOrder, kLanguageAttribute, 1);  // plain ASCII
  text_at(1000, 1000, 1300, 1000, 1000, 1200, "a<b");
  script.picture(0);
  EXPECT_EQ(drawn(),
            "<g transform=\"translate(1000,7191)\" >\n"
            "<text x=\"0\" y=\"0\" font-family=\"Courier New, Courier\"\n"
            "font-size=\"164\"\n"
            "fill=\"#000000\" >\n"
            "a&#60;b\n"
            "</text>\n"
            "</g>\n"
            "</g>\n");
  // Upwards, slanted, narrow, end-anchored: d = (0, 300), up (-200, 100), glyphs 0.375 wide.
  rewind();
  start();
  script.csv(kSetupOrder, 7, 2, {0.375F, 0.5F});
  script.csv(kSetupOrder, 4, 2, {1.0F, 0.0F});
  text_at(2000, 2000, 2000, 2300, 1800, 2100, "xyz");
  EXPECT_EQ(drawn(),
            "<g transform=\"translate(2000,5954) rotate(270) skewX(-26.6) scale(0.536,1)\" >\n"
            "<text x=\"0\" y=\"0\" font-family=\"Courier New, Courier\"\n"
            "font-size=\"164\" letter-spacing=\"86.75\" text-anchor=\"end\"\n"
            "fill=\"#000000\" >\n"
            "xyz\n"
            "</text>\n"
            "</g>\n");
}

TEST_F(Svg, TextCharactersAndFaces) {
  struct Case {
    int face;
    int national;
    std::string chars;
    std::string style;    // after the font-size
    std::string fill;     // the fill attributes
    std::string content;  // what the characters become
  };
  const std::vector<Case> cases = {
      {3, 1, "a&b", "\" font-style=\"italic", "fill=\"#000000\"", "a&#38;b"},
      {4, 1, "\"x'", "\" font-weight=\"bold", "fill=\"#000000\"", "&#34;x'"},
      {7, 1, "o", "\" font-weight=\"bold", "fill=\"none\" stroke-width=\"10.9\" stroke=\"#000000\"", "o"},
      {0, 2, "[|]~", "", "fill=\"#000000\"", "&#198;&#248;&#197;&#175;"},  // the open's set 2
      {0, 11, "@`#", "", "fill=\"#000000\"", "&#201;&#233;#"},
      {0, 1, "\x01\x7f\x80\xff\t", "", "fill=\"#000000\"", "&#127;&#128;&#255;\t"},  // C0 but TAB dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    rewind();
    start();
    script.csv(kAttributeOrder, kFontAttribute, c.face);
    if (c.national != 2) script.csv(kAttributeOrder, kLanguageAttribute, c.national);
    text_at(1000, 1000, 1000.0F + 100.0F * c.chars.size(), 1000, 1000, 1200, c.chars);
    const std::string family = c.face == 0   ? "Courier New, Courier"
                               : c.face == 3 ? "Times New Roman, Times"
                                             : "Arial, Helvetica";
    const std::string size = c.face == 0 ? "164" : c.face == 3 ? "151" : "140";
    EXPECT_EQ(drawn(), "<g transform=\"translate(1000,7191)\" >\n<text x=\"0\" y=\"0\" font-family=\"" +
                           family + "\"\nfont-size=\"" + size + c.style + "\"\n" + c.fill + " >\n" +
                           c.content + "\n</text>\n</g>\n");  // 'G' closes the open text
  }
}

TEST_F(Svg, TextsContinueOnlyWhereTheLastEnded) {
  start();
  script.csv(kAttributeOrder, kLanguageAttribute, 1);
  text_at(1000, 1000, 1300, 1000, 1000, 1200, "abc");
  script.point(kUpVectorPoint, 1300, 1200);
  script.point(kBaselinePoint, 1600, 1000);
  script.text("def");  // the same state from the end of the last: the same text element
  text_at(1000, 3000, 1300, 3000, 1000, 3200, "ghi");  // elsewhere: a text of its own
  script.picture(0);
  const std::string all = drawn();
  EXPECT_NE(all.find("abcdef"), std::string::npos);
  EXPECT_NE(all.find("translate(1000,5191)"), std::string::npos);
  std::size_t groups = 0;
  for (std::size_t at = all.find("<text"); at != std::string::npos; at = all.find("<text", at + 1)) ++groups;
  EXPECT_EQ(groups, 2u);
  // No text for no characters or a height below one unit; the point moves on.
  rewind();
  start();
  script.move(1000, 1000);
  script.point(kBaselinePoint, 1300, 1000);
  script.order(order_csv(kTextOrder, 1, 0));
  text_at(2000, 1000, 2300, 1000, 2000, 1001, "abc");
  script.draw(2300, 1500);
  script.picture(0);
  EXPECT_EQ(drawn(), kLine + " d=\"M2300 7191v-500\" />\n</g>\n");
}

// ---- Markers, fills, arcs ----

TEST_F(Svg, Markers) {
  start();
  script.csv(kSetupOrder, 6, 1, {0.01F});  // 81.91 units: a quarter is 20.5
  script.move(1000, 1000);
  script.csv(kAttributeOrder, 0, 0);
  script.csv(kAttributeOrder, 0, 3);
  script.csv(kAttributeOrder, 0, 9);
  script.picture(0);
  EXPECT_EQ(drawn(),
            "<circle cx=\"1000\" cy=\"7191\" r=\"54.6\" stroke=\"none\" fill=\"#000000\" />\n"
            "<g transform=\"translate(1000,7191) scale(20.5)\" >\n"
            "<path fill=\"none\" stroke=\"#000000\" stroke-width=\"0.53\" d=\"m-2 0h4m-2 2v-4\" />\n"
            "</g>\n"
            "<g transform=\"translate(1000,7191) scale(20.5)\" >\n"
            "<path fill=\"none\" stroke=\"#000000\" stroke-width=\"0.53\" d=\"\" />\n"
            "</g>\n"
            "</g>\n");
}

TEST_F(Svg, FillsWithHatchPatternsDefinedOncePerDocument) {
  start();
  polygon(128, {{100, 100}, {400, 100}, {400, 400}});
  polygon(128, {{100, 100}, {400, 100}, {400, 400}});
  polygon(131, {{100, 100}, {400, 100}, {400, 400}});  // shape 3, filled
  script.csv(kColourOrder, 0, 1, {2});
  polygon(1, {{100, 100}, {400, 100}, {400, 400}});
  script.picture(0);
  const std::string area = " d=\"M100 8091h300v-300l-300 300\" />\n";
  EXPECT_EQ(drawn(),
            "<defs><pattern id=\"p1\" patternUnits=\"userSpaceOnUse\" stroke-width=\"1\"\n"
            "x=\"0\" y=\"0\" width=\"137\" height=\"137\" viewBox=\"0 0 8 8\" >\n"
            "<path fill=\"#ffffff\" d=\"M0 0h8v8h-8z\" />\n"
            "<path fill=\"none\" stroke=\"#000000\" d=\"M1 1l5 5M1 6l5 -5\" />\n"
            "</pattern></defs>\n"
            "<path fill=\"url(#p1)\" stroke=\"#000000\"" +
                area + "<path fill=\"url(#p1)\" stroke=\"#000000\"" + area +
                "<defs><pattern id=\"p4\" patternUnits=\"userSpaceOnUse\" stroke-width=\"1\"\n"
                "x=\"0\" y=\"0\" width=\"137\" height=\"137\" viewBox=\"0 0 8 8\" >\n"
                "<path fill=\"#ffffff\" d=\"M0 0h8v8h-8z\" />\n"
                "<path fill=\"#000000\" d=\"M1 1h5v5h-5z\" />\n"
                "</pattern></defs>\n"
                "<path fill=\"url(#p4)\" stroke=\"#000000\"" +
                area + "<path fill=\"#ff0000\" stroke=\"#ff0000\"" + area + "</g>\n");
  // The colour pairs of q = m div 12: q = 1 hatch 2 on 0, q = 5 hatch 3 on 2.
  rewind();
  start();
  script.csv(kAttributeOrder, kFillStyleAttribute, 128 + 12 + 1);
  script.csv(kAttributeOrder, kFillStyleAttribute, 0);
  script.csv(kAttributeOrder, kFillStyleAttribute, 128 + 60);
  script.csv(kAttributeOrder, kFillStyleAttribute, 0);
  const std::string all = drawn();
  EXPECT_NE(all.find("<pattern id=\"p14\""), std::string::npos);
  EXPECT_NE(all.find("<path fill=\"#ffffff\" d=\"M0 0h8v8h-8z\" />\n<path fill=\"none\" stroke=\"#ff0000\" "
                     "d=\"M0 4h8m-4 -4v8\""),
            std::string::npos);
  EXPECT_NE(all.find("<path fill=\"#ff0000\" d=\"M0 0h8v8h-8z\" />\n<path fill=\"none\" stroke=\"#00ff00\" "
                     "d=\"M1 1l5 5M1 6l5 -5\""),
            std::string::npos);
  // Styles 0 and 2-127 fill nothing: the draws are an outline.
  rewind();
  start();
  polygon(5, {{100, 100}, {400, 100}, {400, 400}});
  script.picture(0);
  EXPECT_EQ(drawn(), kLine + " d=\"M100 8091h300v-300l-300 300\" />\n</g>\n");
}

TEST_F(Svg, Gradients) {
  struct Case {
    int bank;   // class 12 kind 1's value: the high part times 4
    int style;  // the fill style; the code is the high part x 128 + the style
    std::string defs;
    std::string fill;
  };
  const std::vector<Case> cases = {
      {28, 194,  // 1090: kind 0 from entry 4 to entry 2
       "<defs><linearGradient id=\"lg1090\">\n<stop offset=\"5%\" stop-color=\"#0000ff\" />\n"
       "<stop offset=\"95%\" stop-color=\"#ff0000\" />\n</linearGradient></defs>\n",
       "\"url(#lg1090)\""},
      {60, 194,  // 2114: kind 2, bottom to top
       "<defs><linearGradient id=\"lg2114\" x2=\"0%\" y1=\"100%\" y2 = \"0%\">\n<stop offset=\"5%\" "
       "stop-color=\"#0000ff\" />\n"
       "<stop offset=\"95%\" stop-color=\"#ff0000\" />\n</linearGradient></defs>\n",
       "\"url(#lg2114)\""},
      {164, 194,  // 5442: kind 5 symmetric (bit 8)
       "<defs><radialGradient id=\"rg5442\" cx=\"50%\" cy=\"50%\" r=\"60%\">\n<stop offset=\"0%\" "
       "stop-color=\"#0000ff\" />\n"
       "<stop offset=\"50%\" stop-color=\"#ff0000\" />\n<stop offset=\"100%\" stop-color=\"#0000ff\" />\n"
       "</radialGradient></defs>\n",
       "\"url(#rg5442)\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    rewind();
    start();
    script.csv(kClass12Order, 1, c.bank);
    polygon(c.style, {{100, 100}, {400, 100}, {400, 400}});
    polygon(c.style, {{100, 100}, {400, 100}, {400, 400}});
    const std::string area =
        "<path fill=" + c.fill + " stroke=\"#000000\" d=\"M100 8091h300v-300\nl-300 300\" />\n";
    EXPECT_EQ(drawn(), c.defs + area + area);
  }
}

TEST_F(Svg, ArcsInThePathInHalvesAroundOneHundredAndEightyDegrees) {
  struct Case {
    float ax, ay;
    int direction;
    std::string arcs;
  };
  // From (2000, 2000) around (2500, 2000), radius 500.
  const std::vector<Case> cases = {
      {2500, 2500, 0, " A500 500 0 1 0 2500 5691"},  // counter-clockwise 270 degrees: the large arc
      {2500, 2500, 1, " A500 500 0 0 1 2500 5691"},  // clockwise 90
      {3000, 2000, 0, " A500 500 0 0 0 2500 6691\n A500 500 0 0 0 3000 6191"},  // 180: two halves
      {2000, 2000, 0, " A500 500 0 0 0 3000 6191\n A500 500 0 0 0 2000 6191"},  // a circle
      {2001, 2001, 1, " A500 500 0 0 1 3000 6191\n A500 500 0 0 1 2000 6191"},  // within two units: a circle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arcs);
    rewind();
    start();
    script.move(2000, 2000);
    arc(2500, 2000, c.ax, c.ay, c.direction);
    script.picture(0);
    EXPECT_EQ(drawn(), kLine + " d=\"M2000 6191" + c.arcs + "\" />\n</g>\n");
  }
  // The arc goes on the path under way as a subpath; a line after it another.
  rewind();
  start();
  script.move(1000, 2000);
  script.draw(2000, 2000);
  arc(2500, 2000, 2500, 2500, 0);
  script.draw(2500, 3000);
  script.picture(0);
  EXPECT_EQ(drawn(), kLine + " d=\"M1000 6191h1000m0 0 A500 500 0 1 0 2500 5691\" />\n" + kLine +
                         " d=\"M2500 5691v-500\" />\n</g>\n");
}

// ---- Fixtures checked by xmllint and rendered by rsvg-convert ----

class SvgFixture : public Svg {
 protected:
  // Two documents of everything the driver draws, in user units (y up), in the driver's own files
  // fixture.svg and fixturf.svg.
  void draw_fixture() {
    texts("fixture", "Fixture & <all> of it^page 1");
    open(kSvgCode, {});
    driver_block().P(5) = 1;
    script.run(kControlRequest);
    identity(8191);
    script.picture(1);
    script.csv(kColourOrder, 0, 1, {2});
    script.csv(kAttributeOrder, kLineWidthAttribute, 255);
    script.move(500, 500);
    script.draw(4000, 500);
    script.csv(kAttributeOrder, kLineWidthAttribute, 128);
    script.csv(kColourOrder, 0, 1, {3});
    polygon(1, {{500, 1000}, {2500, 1000}, {1500, 2500}});
    script.csv(kColourOrder, 0, 1, {1});
    polygon(129, {{3000, 1000}, {4500, 1000}, {4500, 2500}, {3000, 2500}});
    script.csv(kClass12Order, 1, 28);
    polygon(194, {{5000, 1000}, {7500, 1000}, {7500, 2500}, {5000, 2500}});  // blue to red
    script.csv(kClass12Order, 1, 0);
    script.csv(kColourOrder, 0, 1, {4});
    script.csv(kSetupOrder, 6, 1, {0.02F});
    for (int m = 0; m <= 8; ++m) {
      script.move(marker_x(m), 3500);
      script.csv(kAttributeOrder, 0, m);
    }
    script.csv(kColourOrder, 0, 1, {6});
    script.move(7000, 5000);
    arc(6000, 5000, 7000, 5000, 0);
    script.csv(kColourOrder, 0, 1, {1});
    script.csv(kAttributeOrder, kLanguageAttribute, 1);
    text_at(500, 6500, 4500, 6500, 500, 7300, "SVG a<b");
    // Upwards along x = 7900, slanted: the up vector leans back along the baseline.
    text_at(7900, 4000, 7900, 7000, 7300, 4300, "UP");
    script.csv(kAttributeOrder, kLineTypeAttribute, 4);
    script.move(500, 7800);
    script.draw(7500, 7800);  // near the top: y flipped
    script.picture(0);
    script.csv(kAttributeOrder, kClearAttribute, 0);
    script.picture(2);
    script.csv(kAttributeOrder, kLineTypeAttribute, 1);
    script.move(2000, 2000);
    script.draw(6000, 6000);
    script.move(2000, 6000);
    script.draw(6000, 2000);
    script.picture(0);
    script.csv(kAttributeOrder, kClearAttribute, 255);
  }
  static float marker_x(int m) { return 500.0F + 800.0F * static_cast<float>(m); }
  // A user point's pixel on a rendering 600 pixels wide.
  static std::pair<int, int> at(double x, double y) {
    const double s = 600.0 / 8191.0;
    return {static_cast<int>(std::lround(x * s)), static_cast<int>(std::lround((8191.0 - y) * s))};
  }
};

TEST_F(SvgFixture, XmllintAcceptsAndRsvgRendersEveryFigure) {
  KORVAL_NEED_PROGRAM("xmllint");
  KORVAL_NEED_PROGRAM("rsvg-convert");
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  draw_fixture();
  for (const char* file : {"fixture.svg", "fixturf.svg"}) {
    const testkit::ProgramRun lint = testkit::xmllint(file, dir_.path());
    EXPECT_EQ(lint.status, 0) << file << lint.err;
    EXPECT_EQ(lint.err, "") << file;
  }
  testkit::ProgramRun run;
  const testkit::Raster r =
      testkit::rsvg_render("fixture.svg", dir_.path(), 600, dir_.file("svg-page1.png"), &run);
  ASSERT_GT(r.width, 0) << run.err;
  EXPECT_EQ(r.width, 600);
  EXPECT_EQ(r.height, 600);
  const auto [lx, ly] = at(2000, 500);
  EXPECT_TRUE(r.colour_near(lx, ly, 1, {255, 0, 0})) << "the wide red line";
  const auto [wx, wy] = at(2000, 530);  // 87 units wide: 43 above the middle
  EXPECT_TRUE(r.colour_near(wx, wy, 0, {255, 0, 0})) << "eight standard widths wide";
  const auto [vx, vy] = at(2000, 580);
  EXPECT_FALSE(r.colour_near(vx, vy, 0, {255, 0, 0}, 100)) << "and no wider";
  const auto [tx, ty] = at(1500, 1500);
  EXPECT_TRUE(r.colour_near(tx, ty, 0, {0, 255, 0})) << "inside the triangle";
  const auto [px, py] = at(3750, 1750);
  const int dark = r.ink(px - 15, py - 15, px + 15, py + 15, 128);
  EXPECT_GT(dark, 30) << "the hatch's lines";
  EXPECT_LT(dark, 700) << "the hatch's gaps";
  const auto [gx, gy] = at(5200, 1750);
  const auto [hx, hy] = at(7300, 1750);
  EXPECT_TRUE(r.colour_near(gx, gy, 0, {0, 0, 255}, 60)) << "the gradient's start";
  EXPECT_TRUE(r.colour_near(hx, hy, 0, {255, 0, 0}, 60)) << "the gradient's end";
  for (int m = 0; m <= 8; ++m) {
    const auto [mx, my] = at(marker_x(m), 3500);
    EXPECT_GT(r.ink(mx - 6, my - 6, mx + 7, my + 7, 230), 0) << "marker " << m;
  }
  const auto [cx, cy] = at(5000, 5000);
  EXPECT_TRUE(r.colour_near(cx, cy, 2, {255, 0, 255}, 80)) << "the circle's left";
  const auto [zx, zy] = at(6000, 5000);
  EXPECT_EQ(r.ink(zx - 5, zy - 5, zx + 6, zy + 6, 250), 0) << "inside the circle";
  const auto [sx, sy] = at(1500, 6700);
  EXPECT_GT(r.ink(sx - 60, sy - 15, sx + 60, sy + 15, 128), 50) << "the text";
  // The upward text lies left of its baseline (its up vector points left), none of it right.
  const auto [bx0, by0] = at(7500, 6500);
  const auto [bx1, by1] = at(7890, 4300);
  EXPECT_GT(r.ink(bx0, by0, bx1, by1, 128), 100) << "the upward text";
  const auto [rx0, ry0] = at(7960, 7000);
  const auto [rx1, ry1] = at(8191, 4000);
  EXPECT_EQ(r.ink(rx0, ry0, rx1, ry1, 200), 0) << "right of the upward text";
  const auto [ux, uy] = at(4000, 7800);
  EXPECT_GT(r.ink(ux - 40, uy - 2, ux + 40, uy + 3, 200), 10) << "the dashes at the top";
  const testkit::Raster second =
      testkit::rsvg_render("fixturf.svg", dir_.path(), 600, dir_.file("svg-page2.png"));
  ASSERT_GT(second.width, 0);
  const auto [qx, qy] = at(4000, 4000);
  EXPECT_TRUE(second.dark_near(qx, qy, 1)) << "page 2's cross";
  EXPECT_EQ(second.ink(lx - 5, ly - 5, lx + 6, ly + 6, 250), 0) << "page 2 holds only the cross";
  std::filesystem::current_path(was);
}

}  // namespace
}  // namespace korval
