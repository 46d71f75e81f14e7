/*
 * Stands in for the conversion library: each call is logged as text in `calls`, and converter and
 * list handles come from one counter that only grows. A converter call made after Free counts in
 * callsOnFreedConverter. Lists alternate between video and audio in creation order. Convert uses
 * the callbacks assigned earlier: it asks the audio sources, fires any pending error, asks the
 * video sources frame by frame, writes one byte per frame to the video file and reports done.
 */
#include "recordinglibrary.h"

#include <QFile>

namespace productiontest {

namespace {
// Callbacks are logged only as "fn" or "null", so the logged text never holds an address.
QString ptr(const void* p) { return p ? QStringLiteral("fn") : QStringLiteral("null"); }
}  // namespace

void RecordingLibrary::record(const QString& call) { calls.append(call); }

void RecordingLibrary::checkConverter(int32_t converter) {
    // Freed handles are never forgotten or reused, so each later call on them is counted.
    if (freedConverters_.contains(converter)) ++callsOnFreedConverter;
}

int RecordingLibrary::count(const QString& name) const { return int(callsNamed(name).size()); }

QStringList RecordingLibrary::callsNamed(const QString& name) const {
    QStringList found;
    // The name must be followed by "(", so count("List") matches nothing, while "ListAdd" matches
    // only ListAdd calls.
    for (const QString& call : calls)
        if (call.startsWith(name + u'(')) found.append(call);
    return found;
}

int32_t RecordingLibrary::Create() {
    // The first handle is 101; lists draw from the same counter.
    converter_ = ++nextHandle_;
    record(QStringLiteral("Create()"));
    return converter_;
}
int32_t RecordingLibrary::Free(int32_t converter) {
    checkConverter(converter);
    freedConverters_.append(converter);
    record(QStringLiteral("Free(%1)").arg(converter));
    return 0;
}
int32_t RecordingLibrary::AssignVideoSource(int32_t c, MclSourceFunc f) {
    checkConverter(c);
    videoSource_ = f;
    record(QStringLiteral("AssignVideoSource(%1, %2)").arg(c).arg(ptr(reinterpret_cast<const void*>(f))));
    return 0;
}
int32_t RecordingLibrary::AssignVideoFunc(int32_t c, MclVideoFunc f) {
    checkConverter(c);
    videoFunc_ = f;
    record(QStringLiteral("AssignVideoFunc(%1, %2)").arg(c).arg(ptr(reinterpret_cast<const void*>(f))));
    return 0;
}
int32_t RecordingLibrary::AssignAudioSource(int32_t c, MclSourceFunc f) {
    checkConverter(c);
    audioSource_ = f;
    record(QStringLiteral("AssignAudioSource(%1, %2)").arg(c).arg(ptr(reinterpret_cast<const void*>(f))));
    return 0;
}
int32_t RecordingLibrary::AssignAudioFunc(int32_t c, MclAudioFunc f) {
    checkConverter(c);
    audioFunc_ = f;
    record(QStringLiteral("AssignAudioFunc(%1, %2)").arg(c).arg(ptr(reinterpret_cast<const void*>(f))));
    return 0;
}
int32_t RecordingLibrary::AssignProgress(int32_t c, MclProgressFunc f) {
    checkConverter(c);
    progress_ = f;
    record(QStringLiteral("AssignProgress(%1, %2)").arg(c).arg(ptr(reinterpret_cast<const void*>(f))));
    return 0;
}
int32_t RecordingLibrary::AssignError(int32_t c, MclErrorFunc f) {
    checkConverter(c);
    error_ = f;
    record(QStringLiteral("AssignError(%1, %2)").arg(c).arg(ptr(reinterpret_cast<const void*>(f))));
    return 0;
}
int32_t RecordingLibrary::ListCreate() {
    // The run creates the video list first, then the audio list.
    const int32_t list = ++nextHandle_;
    lists_.insert(list, {});
    // Odd-numbered creations become the video list and even-numbered ones the audio list, so a
    // third ListCreate replaces the video list.
    if (++listsCreated_ % 2 == 1) videoList_ = list;
    else audioList_ = list;
    record(QStringLiteral("ListCreate()"));
    return list;
}
int32_t RecordingLibrary::ListFree(int32_t list) {
    // Any handle other than the video list is logged as "audio", unknown ones included.
    record(QStringLiteral("ListFree(%1)").arg(list == videoList_ ? QStringLiteral("video") : QStringLiteral("audio")));
    return 0;
}
int32_t RecordingLibrary::ListAdd(int32_t list, const QString& file, int32_t kind) {
    lists_[list].append(file);
    record(QStringLiteral("ListAdd(%1, %2, %3)")
               .arg(list == videoList_ ? QStringLiteral("video") : QStringLiteral("audio"), file)
               .arg(kind));
    // Returns the new entry's index: 0 for the first.
    return int32_t(lists_[list].size() - 1);
}
int32_t RecordingLibrary::ListGetFrameCount(int32_t list) {
    record(QStringLiteral("ListGetFrameCount()"));
    return int32_t(lists_.value(list).size());
}
int32_t RecordingLibrary::ListGetSampleCount(int32_t list) {
    record(QStringLiteral("ListGetSampleCount()"));
    // Each audio entry counts 44100 samples, so 3 entries give 132300.
    return int32_t(lists_.value(list).size() * 44100);
}
QString RecordingLibrary::ListGetName(int32_t list, int32_t index) {
    const QStringList entries = lists_.value(list);
    // An index out of range, or an unknown list, gives an empty string.
    return index >= 0 && index < entries.size() ? entries[index] : QString();
}
int32_t RecordingLibrary::SourceSetFile(int32_t, const QString& file) {
    sourceAnswer_ = file;
    // Clearing the flag tells Convert's source loop that a file was given, so it asks for the next
    // index.
    sourceFinished_ = false;
    return 0;
}
int32_t RecordingLibrary::SourceFinished(int32_t) {
    sourceFinished_ = true;
    return 0;
}
int32_t RecordingLibrary::SetFormatPreset(int32_t c, int32_t preset, int32_t tv) {
    checkConverter(c);
    record(QStringLiteral("SetFormatPreset(%1, %2)").arg(preset).arg(tv));
    return 0;
}
int32_t RecordingLibrary::VideoSetKeepDuration(int32_t c, int32_t keep) {
    checkConverter(c);
    record(QStringLiteral("VideoSetKeepDuration(%1)").arg(keep));
    return 0;
}
int32_t RecordingLibrary::VideoSetFrameSize(int32_t c, int32_t width, int32_t height) {
    checkConverter(c);
    record(QStringLiteral("VideoSetFrameSize(%1, %2)").arg(width).arg(height));
    return 0;
}
int32_t RecordingLibrary::VideoSetFileName(int32_t c, const QString& file) {
    checkConverter(c);
    videoFile_ = file;
    record(QStringLiteral("VideoSetFileName(%1)").arg(file));
    return 0;
}
int32_t RecordingLibrary::AudioSetFileName(int32_t c, const QString& file) {
    checkConverter(c);
    record(QStringLiteral("AudioSetFileName(%1)").arg(file));
    return 0;
}

int32_t RecordingLibrary::AudioSetFadeOut(int32_t c, int32_t endSample, int32_t length) {
    checkConverter(c);
    record(QStringLiteral("AudioSetFadeOut(%1, %2)").arg(endSample).arg(length));
    return 0;
}

void RecordingLibrary::raiseErrorDuringConvert(int32_t code, const QString& text) {
    // Kept until a Convert finds an error callback; without one it stays pending.
    pendingErrorCode_ = code;
    pendingErrorText_ = text;
}

int32_t RecordingLibrary::Convert(int32_t c) {
    checkConverter(c);
    record(QStringLiteral("Convert()"));
    abortRequested_ = false;
    framesMade_ = 0;
    if (progress_) progress_(c, MCL_STATUS_PREPARING, 0, 0);
    // The sound files are asked for at the start.
    for (int32_t index = 0; audioSource_; ++index) {
        // Preset to true so that a callback that does not call SourceSetFile ends the loop.
        sourceFinished_ = true;
        audioSource_(900 + index, index);
        if (sourceFinished_) break;
    }
    // The code is cleared after firing, so each raise reaches the error callback once.
    if (pendingErrorCode_ && error_) {
        lastError = pendingErrorCode_;
        lastErrorText = pendingErrorText_;
        int32_t answer = MCL_ANSWER_SKIP;
        error_(c, pendingErrorCode_, &answer);
        pendingErrorCode_ = 0;
    }
    // Abort is checked before each frame, so an Abort made inside a callback takes effect after
    // the current frame.
    for (int32_t index = 0; videoSource_ && !abortRequested_; ++index) {
        sourceFinished_ = true;
        videoSource_(500 + index, index);
        if (sourceFinished_) break;
        if (beforeFrame) beforeFrame(framesMade_);
        // 1764 is 44100 / 25, so frame 3 reports sample 5292.
        if (progress_) progress_(c, MCL_STATUS_FRAME, framesMade_, framesMade_ * 1764);
        if (videoFunc_) videoFunc_(c, 7000 + framesMade_, framesMade_);
        ++framesMade_;
    }
    // Like the library, the output holds what was made, also after an abort.
    if (framesMade_ > 0 && convertResult >= 0) {
        QFile out(videoFile_);
        if (out.open(QIODevice::WriteOnly)) out.write(QByteArray(framesMade_, 'v'));
    }
    if (progress_) progress_(c, MCL_STATUS_DONE, framesMade_, 0);
    // An abort turns an OK result into MCL_ABORTED; a failure code that was set is returned
    // unchanged.
    return abortRequested_ && convertResult == MCL_OK ? MCL_ABORTED : convertResult;
}
int32_t RecordingLibrary::Abort(int32_t c) {
    checkConverter(c);
    // Only the flag is set; Convert reads it at its next frame.
    abortRequested_ = true;
    record(QStringLiteral("Abort()"));
    return 0;
}
int32_t RecordingLibrary::GetError() {
    record(QStringLiteral("GetError()"));
    return lastError;
}
QString RecordingLibrary::GetErrorStr() {
    record(QStringLiteral("GetErrorStr()"));
    return lastErrorText;
}
double RecordingLibrary::GetElapsedTime(int32_t c) {
    checkConverter(c);
    // Fixed times keep the reported text the same in every run.
    return 3.0;
}
double RecordingLibrary::GetRemainingTime(int32_t c, int32_t, int32_t) {
    checkConverter(c);
    // 61 seconds formats as "00:01:01".
    return 61.0;
}
QString RecordingLibrary::MakeTimeStr(double seconds) {
    const int s = int(seconds);
    // Fractions are dropped, so 3725.9 seconds gives "01:02:05".
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}
int32_t RecordingLibrary::ImgShowInRect(int32_t, void*, int32_t, int32_t, int32_t, int32_t) { return 0; }

}  // namespace productiontest
