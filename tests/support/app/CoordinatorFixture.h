#pragma once

#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/capture/ScreenCaptureService.h"

#include "fakes/FakeDisplayCapture.h"
#include "support/qt/LogLines.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zorv::test {

// A capture coordinator on a scripted display the size of the primary screen, with everything it
// hands on recorded: deliveries (and whether it was busy then), alerts, copied text, log lines.
// Suites that hand in more call prepareBackend(), change `backend`, then startCoordinator().
class CoordinatorFixture : public testing::Test {
protected:
    void SetUp() override
    {
        prepareBackend();
        startCoordinator();
    }

    // The scripted display and the backend that records what the coordinator hands on.
    void prepareBackend()
    {
        screen = QGuiApplication::primaryScreen();
        const QRect geometry = ScreenCaptureService::pixelGeometry(screen);
        auto fake = FakeDisplayCapture::single(geometry.width(), geometry.height());
        fake->displayList[0].name = screen->name().toStdString();
        fake_ = fake.get();
        service_ = std::make_unique<ScreenCaptureService>(std::move(fake));

        backend = CaptureCoordinator::Backend::system();
        backend.captureService = [this]() -> ScreenCaptureService& { return *service_; };
        backend.screenUnderPointer = [this] { return screen; };
        backend.deliver = [this](const Capture& capture) {
            busyWhileDelivering.push_back(coordinator->isBusy());
            delivered.push_back(capture);
        };
        backend.showFailureAlert = [this](const CaptureError& error) {
            busyWhileAlerting.push_back(coordinator->isBusy());
            alerts.push_back(error);
        };
        backend.copyText = [this](const QString& text) { copied.append(text); };
    }

    // Every grab started has finished and what it posted has had its turn: the moment to check
    // that a request set nothing off.
    static void settleWorkers()
    {
        for (int round = 0; round < 2; ++round) {
            WorkerPools::current().capture().waitForDone();
            QCoreApplication::sendPostedEvents();
        }
    }

    void startCoordinator() { coordinator = std::make_unique<CaptureCoordinator>(backend); }

    QScreen* screen = nullptr;
    FakeDisplayCapture* fake_ = nullptr;
    std::unique_ptr<ScreenCaptureService> service_;
    CaptureCoordinator::Backend backend;
    std::unique_ptr<CaptureCoordinator> coordinator;
    std::vector<Capture> delivered;
    std::vector<bool> busyWhileDelivering;
    std::vector<CaptureError> alerts;
    std::vector<bool> busyWhileAlerting;
    QStringList copied;
    LogLines logLines_;
    QStringList& log = logLines_.lines;
};

} // namespace zorv::test
