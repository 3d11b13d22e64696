#pragma once

#include <QHeaderView>

namespace zaq {

// A horizontal header whose captions wrap onto as many lines as the width of their section
// needs, so that a caption wider than its column is read whole rather than cut; the header is
// as tall as its tallest caption.
class CWrappingHeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit CWrappingHeaderView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

}  // namespace zaq
