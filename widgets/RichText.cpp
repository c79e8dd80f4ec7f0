#include "widgets/RichText.h"

#include "widgets/CoursePicture.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace {

// ---- Reading tags as Qt's parser reads them ----------------------------------------------------

// A tag as the parser takes it: its kind and its name in lower case (names longer than any we look
// for are left empty).
struct Tag {
    enum Kind { Open, Close, Other } kind = Other;
    QString name;
};

constexpr int NameKept = 12;    // longer than every name looked for
constexpr int EntityLength = 9; // the parser gives up on an entity longer than this

// The character of the entity at `at` ("&amp;", "&#116;", "&#x74;"), stepping `at` past it; an
// ampersand alone when it is none the parser knows. Numbers are read by the function Qt reads them
// with, so that a name spelled with them is the name Qt sees.
QString Entity(const QChar* s, int n, int& at) {
    static const QHash<QString, QChar> named{
        {QStringLiteral("amp"), QLatin1Char('&')},   {QStringLiteral("lt"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},    {QStringLiteral("quot"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("nbsp"), QChar(0x00A0)},
        {QStringLiteral("zwnj"), QChar(0x200C)},     {QStringLiteral("zwj"), QChar(0x200D)},
        {QStringLiteral("lrm"), QChar(0x200E)},      {QStringLiteral("rlm"), QChar(0x200F)},
        {QStringLiteral("shy"), QChar(0x00AD)},      {QStringLiteral("copy"), QChar(0x00A9)},
        {QStringLiteral("reg"), QChar(0x00AE)},      {QStringLiteral("hellip"), QChar(0x2026)},
        {QStringLiteral("ndash"), QChar(0x2013)},    {QStringLiteral("mdash"), QChar(0x2014)},
        {QStringLiteral("laquo"), QChar(0x00AB)},    {QStringLiteral("raquo"), QChar(0x00BB)},
        {QStringLiteral("lsquo"), QChar(0x2018)},    {QStringLiteral("rsquo"), QChar(0x2019)},
        {QStringLiteral("ldquo"), QChar(0x201C)},    {QStringLiteral("rdquo"), QChar(0x201D)},
        {QStringLiteral("bull"), QChar(0x2022)},     {QStringLiteral("middot"), QChar(0x00B7)},
        {QStringLiteral("times"), QChar(0x00D7)}};
    const int start = at + 1;
    int end = start;
    while (end < n && end - start < EntityLength && s[end] != QLatin1Char(';') && !s[end].isSpace())
        ++end;
    at = start;
    if (end >= n || s[end] != QLatin1Char(';') || end == start)
        return QStringLiteral("&");
    QString body(s + start, end - start);
    QString text;
    if (body.size() > 1 && body.at(0) == QLatin1Char('#')) {
        const bool hex = body.at(1).toLower() == QLatin1Char('x');
        bool ok = false;
        const uint code = body.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (ok)
            text = code <= 0x10FFFF ? QString::fromUcs4(&code, 1) : QString(QChar::ReplacementCharacter);
    } else if (named.contains(body)) {
        text = named.value(body);
    }
    if (text.isEmpty())
        return QStringLiteral("&");
    at = end + 1;
    return text;
}

void SkipSpace(const QChar* s, int n, int& at) {
    while (at < n && s[at].isSpace())
        ++at;
}

// One word of a tag as the parser reads it: quoted from its first character on, else up to a
// space, "<", "=", ">" or "/>". Its text is kept only up to `keep` characters.
QString Word(const QChar* s, int n, int& at, int keep) {
    QString word;
    // Past `keep` only the steps count; an entity's length is needed either way.
    const auto step = [&](bool entities) {
        if (entities && s[at] == QLatin1Char('&')) {
            const QString piece = Entity(s, n, at);
            if (word.size() <= keep)
                word += piece;
        } else {
            if (word.size() <= keep)
                word += s[at];
            ++at;
        }
    };
    if (at < n && (s[at] == QLatin1Char('"') || s[at] == QLatin1Char('\''))) {
        const QChar quote = s[at++];
        while (at < n && s[at] != quote)
            step(quote == QLatin1Char('"'));
        if (at < n)
            ++at;
        return word;
    }
    while (at < n) {
        const QChar c = s[at];
        if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('=') || c.isSpace() ||
            (c == QLatin1Char('/') && at + 1 < n && s[at + 1] == QLatin1Char('>')))
            break;
        step(true);
    }
    return word;
}

// The tag whose "<" is at `at`, stepping `at` past its ">". An opening tag's attributes are
// stepped over word by word, as the parser does, so a ">" inside a quoted value ends nothing.
Tag ReadTag(const QChar* s, int n, int& at) {
    Tag tag;
    ++at;
    SkipSpace(s, n, at);
    if (at < n && s[at] == QLatin1Char('!')) {
        // A comment may run past this ">"; reading on from here sees more tags than the parser
        // does, never fewer.
        while (at < n && s[at++] != QLatin1Char('>')) {
        }
        return tag;
    }
    const bool close = at < n && s[at] == QLatin1Char('/');
    if (close)
        ++at;
    QString name = Word(s, n, at, NameKept).toLower();
    if (name.size() <= NameKept)
        tag.name = name;
    tag.kind = close ? Tag::Close : Tag::Open;
    if (!close && at < n && s[at].isSpace()) {
        while (at < n) {
            SkipSpace(s, n, at);
            if (at >= n || s[at] == QLatin1Char('>') || s[at] == QLatin1Char('/'))
                break;
            const int before = at;
            Word(s, n, at, 0);
            if (at == before)
                break;
            SkipSpace(s, n, at);
            if (at < n && s[at] == QLatin1Char('=')) {
                ++at;
                SkipSpace(s, n, at);
                Word(s, n, at, 0);
            }
        }
    }
    while (at < n && s[at++] != QLatin1Char('>')) {
    }
    return tag;
}

// ---- Plain text without the parser -------------------------------------------------------------

// The plain form stays well within the bounds even escaped, so that measuring it again passes.
constexpr int PlainMarkupBudget = RichText::MaxLength / 2; // characters once escaped
constexpr int PlainLines = RichText::MaxElements / 2;      // each line break is one element

bool Breaks(const QString& name) {
    static const QSet<QString> names{
        QStringLiteral("br"),  QStringLiteral("p"),  QStringLiteral("div"),        QStringLiteral("li"),
        QStringLiteral("tr"),  QStringLiteral("h1"), QStringLiteral("h2"),         QStringLiteral("h3"),
        QStringLiteral("h4"),  QStringLiteral("h5"), QStringLiteral("h6"),         QStringLiteral("ul"),
        QStringLiteral("ol"),  QStringLiteral("dl"), QStringLiteral("dt"),         QStringLiteral("dd"),
        QStringLiteral("pre"), QStringLiteral("hr"), QStringLiteral("blockquote"), QStringLiteral("table")};
    return names.contains(name);
}

// Elements whose content is no text of the page.
bool Hidden(const QString& name) {
    return name == QLatin1String("style") || name == QLatin1String("script") ||
           name == QLatin1String("title") || name == QLatin1String("head");
}

// The text of `html` read in one pass: tags dropped, entities read, spaces run together, a line
// break for each break, paragraph, row or list item; cut where its escaped form would pass the
// plain form's budget.
QString TextOf(const QString& html) {
    const QChar* s = html.constData();
    const int n = html.size();
    QString text;
    int escaped = 0;
    int lines = 0;
    bool space = false;
    const auto lineBreak = [&](bool always) {
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        space = false;
        if (text.isEmpty() || (!always && text.endsWith(QLatin1Char('\n'))) ||
            text.endsWith(QLatin1String("\n\n")))
            return;
        text += QLatin1Char('\n');
        escaped += 4; // "<br>"
        ++lines;
    };
    const auto add = [&](const QString& piece) {
        if (space && !text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) {
            text += QLatin1Char(' ');
            ++escaped;
        }
        space = false;
        text += piece;
        for (const QChar c : piece)
            escaped += c == QLatin1Char('&')                            ? 5
                       : c == QLatin1Char('"')                          ? 6
                       : c == QLatin1Char('<') || c == QLatin1Char('>') ? 4
                                                                        : 1;
    };
    int at = 0;
    while (at < n && escaped < PlainMarkupBudget && lines < PlainLines) {
        const QChar c = s[at];
        if (c == QLatin1Char('<')) {
            if (html.midRef(at, 4) == QLatin1String("<!--")) {
                const int end = html.indexOf(QLatin1String("-->"), at + 4);
                at = end < 0 ? n : end + 3;
                continue;
            }
            const Tag tag = ReadTag(s, n, at);
            if (tag.kind == Tag::Open && Hidden(tag.name)) {
                const int end = html.indexOf(QLatin1String("</") + tag.name, at, Qt::CaseInsensitive);
                at = end < 0 ? n : end;
            } else if (tag.kind == Tag::Open &&
                       (tag.name == QLatin1String("td") || tag.name == QLatin1String("th"))) {
                space = true;
            } else if (Breaks(tag.name)) {
                lineBreak(tag.kind == Tag::Open && tag.name == QLatin1String("br"));
            }
        } else if (c.isSpace()) {
            space = true;
            ++at;
        } else if (c == QLatin1Char('&')) {
            add(Entity(s, n, at));
        } else {
            int end = at;
            while (end < n && end - at < 256 && s[end] != QLatin1Char('<') && s[end] != QLatin1Char('&') &&
                   !s[end].isSpace())
                ++end;
            add(html.mid(at, end - at));
            at = end;
        }
    }
    while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    if (at < n)
        text += QChar(0x2026); // cut here
    return text;
}

// The plain form as markup.
QString PlainMarkup(const QString& html) {
    return TextOf(html).toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// The file `name` stands for, resolved as a label's document resolves it, when it is a plain file
// inside `folder`; empty otherwise.
QString InsideFile(const QString& name, const QString& folder) {
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    // Qt takes a name that starts with ":/" for one of its own resources.
    if (name.startsWith(QLatin1String(":/")))
        return QString();
    const QUrl url(name);
    QString path;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme().isEmpty())
        path = url.path();
    if (path.isEmpty())
        return QString();
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(QDir::current().absoluteFilePath(path));
    // Links and ".." are resolved first, so neither leads out; pipes and devices are no pictures.
    const QString real = file.canonicalFilePath();
    if (base.isEmpty() || real.isEmpty() || !real.startsWith(base + QLatin1Char('/')) ||
        !QFileInfo(real).isFile())
        return QString();
    return real;
}

// The densest screens Qt offers a picture's "@Nx" variants for.
constexpr int MaxDensity = 9;

bool Decodable(const QString& file) {
    QImageReader reader(file);
    return course_picture::Decodable(reader);
}

// Whether the picture in `file` may be decoded. On a screen of N times the density a label's
// document decodes "name@Nx.png" beside "name.png" in its place when there is one, on whichever
// screen the label is: each of those must fit as well, and lie in the folder as the picture does.
bool Fits(const QString& file, const QString& folder) {
    if (!Decodable(file))
        return false;
    const QFileInfo info(file);
    const QString stem = info.dir().filePath(info.completeBaseName());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2; n <= MaxDensity; ++n) {
        const QString dense = stem + QStringLiteral("@%1x").arg(n) + suffix;
        if (!QFileInfo::exists(dense))
            continue;
        const QString inside = InsideFile(dense, folder);
        if (inside.isEmpty() || !Decodable(inside))
            return false;
    }
    return true;
}

// ---- Resources ---------------------------------------------------------------------------------

// Lays the markup out as a label would, loading nothing: every resource the layout asks for is
// answered with a blank picture and noted when it lies outside the folder or is a picture too
// large to decode.
class Probe : public QTextDocument {
public:
    Probe(const QString& html, const QString& folder, bool layOut = true) : folder(folder) {
        setHtml(html);
        if (layOut && NamesPictures())
            documentLayout()->documentSize(); // pictures are asked for while laying out
    }

    bool refused = false;
    bool tooLarge = false;

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        // A picture named nothing loads nothing: that is how one too large is shown.
        const bool unnamed = type == QTextDocument::ImageResource && name.isEmpty();
        if (!unnamed) {
            const QString file =
                type == QTextDocument::ImageResource ? InsideFile(name.toString(), folder) : QString();
            if (file.isEmpty())
                refused = true;
            else if (!Fits(file, folder))
                tooLarge = true;
        }
        if (type != QTextDocument::ImageResource)
            return QString(QLatin1Char(' '));
        // Never empty: the document would then read the file itself.
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }

private:
    // Whether laying out could ask for a picture: only a picture or a background named in one of
    // the document's formats is ever asked for, and laying a long text out costs far more than
    // looking through its few formats.
    bool NamesPictures() const {
        for (const QTextFormat& format : allFormats())
            if (format.hasProperty(QTextFormat::ImageName) ||
                format.hasProperty(QTextFormat::BackgroundImageUrl))
                return true;
        return false;
    }

    QString folder;
};

void DropBackground(QTextFormat& format) {
    format.clearProperty(QTextFormat::BackgroundImageUrl);
}

void ClearFrames(QTextFrame* frame) {
    QTextFrameFormat format = frame->frameFormat();
    DropBackground(format);
    frame->setFrameFormat(format);
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                QTextCharFormat cellFormat = cell.format();
                DropBackground(cellFormat);
                cell.setFormat(cellFormat);
            }
    }
    for (QTextFrame* child : frame->childFrames())
        ClearFrames(child);
}

// The markup again without the pictures from elsewhere and without backgrounds.
QString Cleaned(QTextDocument& doc, const QString& folder) {
    QTextCursor cursor(&doc);
    QList<int> foreign; // positions of pictures from elsewhere, in document order
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        if (blockFormat.hasProperty(QTextFormat::BackgroundImageUrl)) {
            DropBackground(blockFormat);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(blockFormat);
        }
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QString file = InsideFile(format.toImageFormat().name(), folder);
                if (file.isEmpty()) {
                    for (int i = 0; i < fragment.length(); ++i)
                        foreign.append(fragment.position() + i);
                    continue;
                }
                if (!Fits(file, folder)) {
                    // Named nothing, it keeps its place and size and shows as a missing picture.
                    QTextImageFormat missing = format.toImageFormat();
                    missing.setName(QString());
                    cursor.setPosition(fragment.position());
                    cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                    cursor.setCharFormat(missing);
                    continue;
                }
            }
            if (!format.hasProperty(QTextFormat::BackgroundImageUrl))
                continue;
            DropBackground(format);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
    // From the end, so the positions still to go stay where they were.
    for (int i = foreign.size() - 1; i >= 0; --i) {
        cursor.setPosition(foreign.at(i));
        cursor.setPosition(foreign.at(i) + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    ClearFrames(doc.rootFrame());
    QString html = doc.toHtml();
    // The label's own font and colours stay in force.
    static const QRegularExpression body(QStringLiteral("<body[^>]*>"));
    html.replace(body, QStringLiteral("<body>"));
    return html;
}

// `html`, within the bounds, with nothing loaded from outside `folder` and no picture too large.
QString Confined(const QString& html, const QString& folder) {
    // Without markup there is nothing to load, and markup loads only through a picture's source, a
    // background, a style's url() or import, or a linked style sheet: without one of those words
    // the parser is not needed either.
    static const QRegularExpression loads(QStringLiteral("src|background|url|link|import"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!html.contains(QLatin1Char('<')) || !loads.match(html).hasMatch())
        return html;
    Probe probe(html, folder);
    if (!probe.refused && !probe.tooLarge)
        return html;
    const QString cleaned = Cleaned(probe, folder);
    const Probe again(cleaned, folder);
    if (!again.refused && !again.tooLarge)
        return cleaned;
    return Qt::convertFromPlainText(RichText::Plain(html));
}

} // namespace

namespace RichText {

Measure Measured(const QString& html) {
    Measure m;
    m.length = html.size();
    if (m.length > MaxLength) {
        m.within = false;
        return m;
    }
    const QChar* s = html.constData();
    const int n = html.size();
    int tables = 0, bullets = 0, numbers = 0; // open minus closed, never below none
    // Qt makes a table of its own around a row or a cell outside any table. Inside a table such a
    // cell joins the table's row instead, so it adds a level only outside: one, at most.
    int implied = 0;
    for (int at = html.indexOf(QLatin1Char('<')); at >= 0 && at < n;
         at = html.indexOf(QLatin1Char('<'), at)) {
        const Tag tag = ReadTag(s, n, at);
        if (tag.kind == Tag::Other)
            continue;
        // Each kind counts apart: a close of one kind never lowers the count of another, since
        // the parser ignores it where no such element is open.
        int* depth = tag.name == QLatin1String("table") ? &tables
                     : tag.name == QLatin1String("ul")  ? &bullets
                     : tag.name == QLatin1String("ol")  ? &numbers
                                                        : nullptr;
        if (tag.kind == Tag::Close) {
            if (depth && *depth > 0)
                --*depth;
            continue;
        }
        ++m.elements;
        if (depth)
            ++*depth;
        const bool cell = tag.name == QLatin1String("td") || tag.name == QLatin1String("th");
        m.cells += cell;
        if (tables == 0 && (cell || tag.name == QLatin1String("tr")))
            implied = 1;
        m.tableDepth = std::max(m.tableDepth, tables + implied);
        m.listDepth = std::max(m.listDepth, bullets + numbers);
        if (m.elements > MaxElements || m.cells > MaxTableCells || m.tableDepth > MaxTableDepth ||
            m.listDepth > MaxListDepth) {
            m.within = false;
            return m;
        }
    }
    return m;
}

QString Bounded(const QString& html) {
    return Measured(html).within ? html : PlainMarkup(html);
}

QString PlainTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

bool Inside(const QString& name, const QString& folder) {
    return !InsideFile(name, folder).isEmpty();
}

QString Plain(const QString& html) {
    // Entities need the parser too.
    if (!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('&')))
        return html;
    if (!Measured(html).within)
        return TextOf(html);
    QString text = Probe(html, QString(), false).toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

QString Contained(const QString& html, const QString& folder) {
    if (!Measured(html).within)
        return PlainMarkup(html);
    return Confined(html, folder);
}

QString Contained(const QString& open, const QString& html, const QString& close, const QString& folder) {
    if (!Measured(html).within)
        return open + PlainMarkup(html) + close;
    return Confined(open + html + close, folder);
}

} // namespace RichText
