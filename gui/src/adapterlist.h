// The adapter page's list entry: one picture and up to three lines of text,
// drawn by AdapterListDelegate.
#pragma once
#include <QListWidgetItem>
#include <QPixmap>
#include <QStringList>
#include <QStyledItemDelegate>

#include <cstring>

// A text field of the engine's card record: NUL-terminated within the
// field, and a field written full to its last byte is still read only
// within the field.
template <size_t N>
QString cardText(const char (&field)[N]) {
    return QString::fromLatin1(field, int(strnlen(field, N)));
}

class AdapterListItem : public QListWidgetItem {
public:
    // `lines` holds up to three texts; the item keeps its own copies.
    AdapterListItem(const QPixmap& pixmap, const QStringList& lines, bool selectable);
    const QPixmap& pixmap() const { return pixmap_; }
    const QStringList& lines() const { return lines_; }
    bool selectable() const { return flags() & Qt::ItemIsSelectable; }
    QSize itemSize() const { return QSize(500, pixmap_.height() + 5); }

private:
    QPixmap pixmap_;
    QStringList lines_;
};

// Paints AdapterListItems: the picture at x = 3, vertically centred; the
// lines right of it, the first at baseline font height + 10, each further
// one font height + 5 lower.
class AdapterListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
