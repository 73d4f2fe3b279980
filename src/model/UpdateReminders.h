#pragma once

#include "platform/UpdateFeed.h"

// What the update controller asks of, and tells, the part of the program that keeps a
// found update as a gentle reminder (AppUpdater): whether an update a scheduled check
// found is shown at once or kept until the person attends to it, and when an update
// is shown and its session ends.
class UpdateReminders {
public:
    virtual ~UpdateReminders() = default;
    virtual bool supportsGentleScheduledUpdateReminders() const = 0;
    // Whether the controller should show an update found by a scheduled check itself.
    virtual bool shouldHandleShowingScheduledUpdate(const UpdateFeed::Item& update, bool immediateFocus) = 0;
    virtual void willHandleShowingUpdate(bool handleShowingUpdate, const UpdateFeed::Item& update) = 0;
    virtual void didBeginUserAttentionForUpdate(const UpdateFeed::Item& update) = 0;
    virtual void willFinishUpdateSession() = 0;
};
