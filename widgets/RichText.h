#pragma once

#include <QString>

// Text from outside the program (course names, descriptions, chapter titles, exam questions) shown
// by Qt's rich-text widgets. Qt reads any local file such markup names (pictures, backgrounds, style
// sheets) while it lays the text out, on the GUI thread: a name of a pipe or a device there would
// freeze the window, and a huge file would stall it. Laying out costs more than the markup's
// length too: each level of tables inside tables about doubles it, so a few hundred bytes of
// nested tables keep the window from ever showing. Markup past the bounds below is therefore shown
// as its plain text, and the bounds are looked at by one pass over the markup before Qt's parser
// sees any of it.
namespace RichText {

// Tables inside tables: each level multiplies the cost of laying the text out.
constexpr int MaxTableDepth = 4;
// Lists inside lists: each level indents and is looked up through every level around it.
constexpr int MaxListDepth = 16;
// Opening tags of any kind: what Qt's parser and layout make objects of.
constexpr int MaxElements = 10000;
// Table cells in all: a table lays each cell out several times, each level of tables around it
// doubling that, so the cells cost more than their share of the elements.
constexpr int MaxTableCells = 1000;
// Characters of markup.
constexpr int MaxLength = 256 * 1024;

// What one pass over markup found, up to the first bound it passed.
struct Measure {
    int tableDepth = 0; // the deepest nesting of tables seen
    int listDepth = 0;  // the deepest nesting of lists seen
    int elements = 0;   // opening tags seen
    int cells = 0;      // table cells seen
    int length = 0;     // the markup's length
    bool within = true; // false once a bound is passed; the pass stops there
};

// Measures `html` as Qt's parser would read its tags, in one pass that stops at the first bound
// passed. It counts never less than Qt would nest (a tag Qt takes apart differently is counted as
// the deeper of the two), so whatever passes lays out within the bounds.
Measure Measured(const QString& html);

// `html` when it lies within the bounds, else its plain text as markup: the text escaped, line
// breaks where its paragraphs, rows and breaks were, cut to well within the bounds. What this
// returns is itself within them, so passing it again changes nothing.
QString Bounded(const QString& html);

// A tool tip that shows `text` as written, markup included.
QString PlainTip(const QString& text);

// `html` as a rich-text label may show it: within the bounds (else as Bounded gives it), pictures
// only from plain files inside `folder` (an absolute path; empty allows none) and none of more than
// course_picture::MaxPixels, which show as missing; no other resource at all. Markup that names nothing else
// comes back unchanged. Otherwise the pictures and backgrounds from elsewhere are dropped and the
// rest is kept; markup that still names a resource after that is shown as its plain text.
QString Contained(const QString& html, const QString& folder);
// The same for outside markup `html` set in markup of ours (`open` and `close`, which name no
// resource): past the bounds only `html` turns into plain text, and the frame stays.
QString Contained(const QString& open, const QString& html, const QString& close, const QString& folder);

// The text `html` shows, read without loading anything it names; past the bounds, the text of
// Bounded.
QString Plain(const QString& html);

// Whether a label or tool tip may read the file `name` stands for: a plain file inside `folder`,
// resolved as Qt resolves a rich text's names (relative names against the working directory).
bool Inside(const QString& name, const QString& folder);

} // namespace RichText
