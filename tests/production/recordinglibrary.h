#pragma once
// A conversion library double for the production tests: it records every
// call with its arguments and, in Convert, drives the callbacks the way the
// real library does (sources asked in turn, a progress report and a frame
// callback for every video entry, an abort honoured after the current
// frame). Its lists count one frame per video entry and 44100 samples per
// audio entry.

#include "production/conversionlibrary.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace productiontest {

class RecordingLibrary : public album::production::ConversionLibrary {
public:
    QStringList calls;  // "Name(arg, arg, ...)" in call order
    // What Convert returns and what the error calls report afterwards.
    int32_t convertResult = MCL_OK;
    int32_t lastError = 0;
    QString lastErrorText;
    // Called for every frame callback the double makes, before it.
    std::function<void(int32_t frame)> beforeFrame;
    // Calls made on a converter after it was freed.
    int callsOnFreedConverter = 0;

    int count(const QString& name) const;
    QStringList callsNamed(const QString& name) const;
    QStringList videoEntries() const { return lists_.value(videoList_); }
    QStringList audioEntries() const { return lists_.value(audioList_); }
    int framesMade() const { return framesMade_; }
    bool aborted() const { return abortRequested_; }

    int32_t Create() override;
    int32_t Free(int32_t converter) override;
    int32_t AssignVideoSource(int32_t converter, MclSourceFunc callback) override;
    int32_t AssignVideoFunc(int32_t converter, MclVideoFunc callback) override;
    int32_t AssignAudioSource(int32_t converter, MclSourceFunc callback) override;
    int32_t AssignAudioFunc(int32_t converter, MclAudioFunc callback) override;
    int32_t AssignProgress(int32_t converter, MclProgressFunc callback) override;
    int32_t AssignError(int32_t converter, MclErrorFunc callback) override;
    int32_t ListCreate() override;
    int32_t ListFree(int32_t list) override;
    int32_t ListAdd(int32_t list, const QString& file, int32_t kind) override;
    int32_t ListGetFrameCount(int32_t list) override;
    int32_t ListGetSampleCount(int32_t list) override;
    QString ListGetName(int32_t list, int32_t index) override;
    int32_t SourceSetFile(int32_t source, const QString& file) override;
    int32_t SourceFinished(int32_t source) override;
    int32_t SetFormatPreset(int32_t converter, int32_t preset, int32_t tv) override;
    int32_t VideoSetKeepDuration(int32_t converter, int32_t keep) override;
    int32_t VideoSetFrameSize(int32_t converter, int32_t width, int32_t height) override;
    int32_t VideoSetFileName(int32_t converter, const QString& file) override;
    int32_t AudioSetFileName(int32_t converter, const QString& file) override;
    int32_t AudioSetFadeOut(int32_t converter, int32_t endSample, int32_t length) override;
    int32_t Convert(int32_t converter) override;
    int32_t Abort(int32_t converter) override;
    int32_t GetError() override;
    QString GetErrorStr() override;
    double GetElapsedTime(int32_t converter) override;
    double GetRemainingTime(int32_t converter, int32_t totalFrames, int32_t totalSamples) override;
    QString MakeTimeStr(double seconds) override;
    int32_t ImgShowInRect(int32_t image, void* paintDevice, int32_t left, int32_t top, int32_t width,
                          int32_t height) override;

    // Makes the error callback fire once during the next Convert.
    void raiseErrorDuringConvert(int32_t code, const QString& text);

private:
    void record(const QString& call);
    void checkConverter(int32_t converter);

    int32_t nextHandle_ = 100;
    int32_t converter_ = 0;
    QList<int32_t> freedConverters_;
    int listsCreated_ = 0;
    int32_t videoList_ = 0;
    int32_t audioList_ = 0;
    QMap<int32_t, QStringList> lists_;
    MclSourceFunc videoSource_ = nullptr;
    MclVideoFunc videoFunc_ = nullptr;
    MclSourceFunc audioSource_ = nullptr;
    MclAudioFunc audioFunc_ = nullptr;
    MclProgressFunc progress_ = nullptr;
    MclErrorFunc error_ = nullptr;
    QString videoFile_;
    QString sourceAnswer_;
    bool sourceFinished_ = false;
    bool abortRequested_ = false;
    int framesMade_ = 0;
    int32_t pendingErrorCode_ = 0;
    QString pendingErrorText_;
};

}  // namespace productiontest
