#pragma once
// The conversion library as the production sees it: one virtual method per
// library operation, with the library's own arguments and results. The real
// binding forwards every call to mcl; tests put a double in its place that
// records every call and drives the callbacks as the library does.
//
// Callbacks are the library's plain function pointers (they carry no user
// data); ConversionRun routes them to the run in progress.

#include "mcl/mcl.h"

#include <QString>

#include <cstdint>

namespace album::production {

class ConversionLibrary {
public:
    virtual ~ConversionLibrary() = default;

    virtual int32_t Create() = 0;
    virtual int32_t Free(int32_t converter) = 0;

    virtual int32_t AssignVideoSource(int32_t converter, MclSourceFunc callback) = 0;
    virtual int32_t AssignVideoFunc(int32_t converter, MclVideoFunc callback) = 0;
    virtual int32_t AssignAudioSource(int32_t converter, MclSourceFunc callback) = 0;
    virtual int32_t AssignAudioFunc(int32_t converter, MclAudioFunc callback) = 0;
    virtual int32_t AssignProgress(int32_t converter, MclProgressFunc callback) = 0;
    virtual int32_t AssignError(int32_t converter, MclErrorFunc callback) = 0;

    virtual int32_t ListCreate() = 0;
    virtual int32_t ListFree(int32_t list) = 0;
    virtual int32_t ListAdd(int32_t list, const QString& file, int32_t kind) = 0;
    virtual int32_t ListGetFrameCount(int32_t list) = 0;
    virtual int32_t ListGetSampleCount(int32_t list) = 0;
    // The name of entry `index`, or a null string past the end of the list.
    virtual QString ListGetName(int32_t list, int32_t index) = 0;

    virtual int32_t SourceSetFile(int32_t source, const QString& file) = 0;
    virtual int32_t SourceFinished(int32_t source) = 0;

    virtual int32_t SetFormatPreset(int32_t converter, int32_t preset, int32_t tv) = 0;
    virtual int32_t VideoSetKeepDuration(int32_t converter, int32_t keep) = 0;
    virtual int32_t VideoSetFrameSize(int32_t converter, int32_t width, int32_t height) = 0;
    virtual int32_t VideoSetFileName(int32_t converter, const QString& file) = 0;
    virtual int32_t AudioSetFileName(int32_t converter, const QString& file) = 0;
    // Also while converting: the sound fades out to silence at `endSample`
    // over `length` samples (MCL_SAMPLE_RATE units); a negative end: no fade.
    virtual int32_t AudioSetFadeOut(int32_t converter, int32_t endSample, int32_t length) = 0;

    virtual int32_t Convert(int32_t converter) = 0;
    virtual int32_t Abort(int32_t converter) = 0;
    virtual int32_t GetError() = 0;
    virtual QString GetErrorStr() = 0;

    virtual double GetElapsedTime(int32_t converter) = 0;
    virtual double GetRemainingTime(int32_t converter, int32_t totalFrames, int32_t totalSamples) = 0;
    // The time as "HH:MM:SS".
    virtual QString MakeTimeStr(double seconds) = 0;

    // Draws the image lent to the frame callback into `paintDevice` (a
    // QPaintDevice*), stretched over the rectangle.
    virtual int32_t ImgShowInRect(int32_t image, void* paintDevice, int32_t left, int32_t top, int32_t width,
                                  int32_t height) = 0;
};

// The binding to the real library.
ConversionLibrary& RealConversionLibrary();

}  // namespace album::production
