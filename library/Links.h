#pragma once

#include <QString>

class QLabel;

// Descriptions arrive from the network as HTML; their links may name any scheme. Only web pages
// and mail are handed to the desktop, everything else is just text.
namespace Links {

bool Allowed(const QString& url);
// Opens `url` in the desktop when it is allowed; returns whether it was handed over.
bool Open(const QString& url);
// Makes the links of `label` clickable through Open instead of the label's own opening.
void Attach(QLabel* label);

} // namespace Links
