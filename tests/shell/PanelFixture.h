#pragma once

// The panel controller on the model fixture's real model and services, hosting a small
// stand-in for the panel root: a search field that mirrors its focus into the model and
// takes the focus when the model asks.

#include "support/ModelFixture.h"
#include "shell/FloatingPanel.h"
#include "shell/PanelController.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// What the panel root will be: here just the search field with its focus rules.
class StandInContent : public QWidget {
public:
    explicit StandInContent(AppModel& model)
        : m_model(&model)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(30, 30, 30, 30);
        search = new QLineEdit(this);
        search->setObjectName(QStringLiteral("search"));
        search->setPlaceholderText(QStringLiteral("Search folders"));
        layout->addWidget(search);
        layout->addStretch();
        search->installEventFilter(this);
        QObject::connect(
            &model.search(), &SearchState::searchFocusRequestChanged, search, [this] { search->setFocus(); });
    }

    QLineEdit* search;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == search && m_model) {
            if (event->type() == QEvent::FocusIn)
                m_model->search().setIsSearchFocused(true);
            else if (event->type() == QEvent::FocusOut)
                m_model->search().setIsSearchFocused(false);
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QPointer<AppModel> m_model;
};

struct PanelFixture : ModelFixture {
    std::unique_ptr<PanelController> controller;
    StandInContent* content = nullptr;

    // With `realClock` false the test moves time by hand (fakeScheduler()).
    explicit PanelFixture(bool realClock)
        : ModelFixture({ .makesModel = false })
    {
        makeModel([realClock](ModelEnvironment& environment) {
            if (realClock)
                environment.scheduler = std::make_shared<TimerScheduler>();
        });
        content = new StandInContent(*model);
        controller = std::make_unique<PanelController>(*model, content);
        // No authentication dialog unless a test says so.
        controller->systemAlertProbe = [this] { return alertOnScreen; };
    }

    ~PanelFixture()
    {
        controller.reset();
        model.reset();
        QTest::qWait(0);
    }

    FakeScheduler& fakeScheduler() { return *scheduler; }
    FloatingPanel& panel() { return *controller->panel(); }

    bool alertOnScreen = false;
};
