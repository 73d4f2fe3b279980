#pragma once

#include "kit/PoseEffect.h"

#include <QObject>
#include <QPointer>

class AnimatedValue;
class QWidget;

// The staggered entrance of a view when the panel opens: from transparent, 16 pt lower, 95 %
// tall about its top edge and (optionally) blurred, to itself, on a spring (response 0.48 s,
// damping 0.8) that starts min(index × stagger, 0.4) s after the panel became visible. When the
// panel hides, the view drops back to its hidden pose at once, so the next opening plays again.
// With reduced motion only the opacity changes.
//
// While the entrance runs, the view is drawn from a snapshot of the part of it that can be seen
// in the window, taken at its start (the panel's content does not change meanwhile; scrolling
// another part into view takes a new one), through the kit's pose effect, which is removed as
// soon as the view is fully shown: a shown view costs nothing.
class RevealOnPresent : public QObject {
    Q_OBJECT
public:
    enum class Blur { Off, On };
    RevealOnPresent(QWidget* target, int index, double stagger, Blur blur);
    ~RevealOnPresent() override;

    // Connect the panel's visibility (AppModel::isPanelVisible) here; call it once at the start.
    void setPresented(bool presented);

    // 0 hidden, 1 shown (the spring may pass 1 briefly).
    double progress() const;
    bool isShown() const;
    bool isAnimating() const;
    double delay() const;

    static double delayFor(int index, double stagger);

protected:
    void customEvent(QEvent* event) override;

private:
    PoseEffect::Pose pose() const;
    void install();
    void frame();
    void finished();

    QPointer<QWidget> m_target;
    int m_index;
    double m_stagger;
    bool m_blur;
    bool m_presented = false;
    double m_presentedAt = 0;
    QPointer<PoseEffect> m_effect;
    AnimatedValue* m_amount;
};
