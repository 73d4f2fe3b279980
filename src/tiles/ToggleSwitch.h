#pragma once

#include <QAbstractButton>

class AnimatedValue;

// An on/off switch, drawn as a track with a sliding knob. It is a checkable button: a
// click or Space toggles it and emits clicked(bool); setChecked() only moves the knob,
// so a form that loads values into its switches never acts on them.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    // Sets the state from code with the knob sliding, for a change the person made elsewhere.
    // Like setChecked(), it emits toggled() but not clicked().
    void setCheckedAnimated(bool checked);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;
    bool hitButton(const QPoint& pos) const override;

private:
    void animateTo(bool checked);

    AnimatedValue* m_knob; // 0 off … 1 on
};
