#pragma once

#include <QString>

// Text from outside the program (course names, descriptions, chapter titles) shown by Qt's
// rich-text widgets. Qt reads any local file such markup names (pictures, backgrounds, style
// sheets) while it lays the text out, on the GUI thread: a name of a pipe or a device there would
// freeze the window, and a huge file would stall it.
namespace RichText {

// A tool tip that shows `text` as written, markup included.
QString PlainTip(const QString& text);

// `html` as a rich-text label may show it: pictures only from plain files inside `folder` (an
// absolute path; empty allows none); no other resource at all. Markup that names nothing else
// comes back unchanged. Otherwise the pictures and backgrounds from elsewhere are dropped and the
// rest is kept; markup that still names a resource after that is shown as its plain text.
QString Contained(const QString& html, const QString& folder);

// The text `html` shows, read without loading anything it names.
QString Plain(const QString& html);

// Whether a label or tool tip may read the file `name` stands for: a plain file inside `folder`,
// resolved as Qt resolves a rich text's names (relative names against the working directory).
bool Inside(const QString& name, const QString& folder);

} // namespace RichText
