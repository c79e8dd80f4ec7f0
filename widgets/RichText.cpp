#include "widgets/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace {

// Lays the markup out as a label would, loading nothing: every resource the layout asks for is
// answered with a blank picture and noted when it lies outside the folder.
class Probe : public QTextDocument {
public:
    Probe(const QString& html, const QString& folder, bool layOut = true) : folder(folder) {
        setHtml(html);
        if (layOut && NamesPictures())
            documentLayout()->documentSize(); // pictures are asked for while laying out
    }

    bool refused = false;

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource || !RichText::Inside(name.toString(), folder))
            refused = true;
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
            if (format.isImageFormat() && !RichText::Inside(format.toImageFormat().name(), folder)) {
                for (int i = 0; i < fragment.length(); ++i)
                    foreign.append(fragment.position() + i);
                continue;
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

} // namespace

namespace RichText {

QString PlainTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

bool Inside(const QString& name, const QString& folder) {
    if (folder.isEmpty() || name.isEmpty())
        return false;
    // Qt takes a name that starts with ":/" for one of its own resources.
    if (name.startsWith(QLatin1String(":/")))
        return false;
    const QUrl url(name);
    QString path;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme().isEmpty())
        path = url.path();
    if (path.isEmpty())
        return false;
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(QDir::current().absoluteFilePath(path));
    // Links and ".." are resolved first, so neither leads out; pipes and devices are no pictures.
    const QString real = file.canonicalFilePath();
    return !base.isEmpty() && !real.isEmpty() && real.startsWith(base + QLatin1Char('/')) &&
           QFileInfo(real).isFile();
}

QString Plain(const QString& html) {
    // Entities need the parser too.
    if (!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('&')))
        return html;
    QString text = Probe(html, QString(), false).toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

QString Contained(const QString& html, const QString& folder) {
    // Without markup there is nothing to load, and markup loads only through a picture's source, a
    // background, a style's url() or import, or a linked style sheet: without one of those words
    // the parser is not needed either.
    static const QRegularExpression loads(QStringLiteral("src|background|url|link|import"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (!html.contains(QLatin1Char('<')) || !loads.match(html).hasMatch())
        return html;
    Probe probe(html, folder);
    if (!probe.refused)
        return html;
    const QString cleaned = Cleaned(probe, folder);
    if (!Probe(cleaned, folder).refused)
        return cleaned;
    return Qt::convertFromPlainText(Plain(html));
}

} // namespace RichText
