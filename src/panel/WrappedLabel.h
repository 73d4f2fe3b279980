#pragma once

#include <QLabel>

// A label that wraps its text at a fixed width and asks for exactly the height that takes, so
// that a form of fixed width can be exactly as tall as its text.
class WrappedLabel : public QLabel {
    Q_OBJECT
public:
    WrappedLabel(const QString& text, int width, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};
