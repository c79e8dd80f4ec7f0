#pragma once

// A remote-party simulator of a test's own on loopback, serving the files under a temporary root,
// and the edition whose hosts reach it.

#include "base/Edition.h"
#include "tools/tarnel-remote/Simulator.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class SimWorld {
public:
    // Starts the simulator. Empty on success, else what went wrong.
    QString Start();
    // Sets the script `json`, in which ' stands for " so that it reads well inside C++ strings.
    // Empty on success, else why it was refused (the script before it stays).
    QString Script(const QByteArray& json);
    // The folder (made) from which the delivery hosts serve course `cid` of entry `lid`.
    QString Served(const QByteArray& lid, const QByteArray& cid) const;
    QString Root() const { return root.path(); }

    std::unique_ptr<remote::Simulator> sim;
    Edition hosts;   // the edition as the program loads it
    Edition edition; // the same through the simulator's proxy, trusting its CA

private:
    QTemporaryDir root;
};
