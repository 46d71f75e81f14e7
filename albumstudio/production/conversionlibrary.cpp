/*
 * Binds the ConversionLibrary interface to the mcl library: one stateless MclBinding, reached
 * through RealConversionLibrary, forwards each call to its Mcl function with the same handles,
 * callbacks and results. Its own work is converting strings. Paths go out as UTF-8. Entry names
 * come back as UTF-8 in a buffer that grows when it is too small. Error texts come back as UTF-8
 * and time texts as Latin-1.
 */
#include "production/conversionlibrary.h"

#include <QByteArray>

#include <vector>

namespace album::production {
namespace {

// Holds no state, so the single instance made in RealConversionLibrary can serve every caller.
class MclBinding final : public ConversionLibrary {
public:
    int32_t Create() override { return MclCreate(); }
    int32_t Free(int32_t converter) override { return MclFree(converter); }

    int32_t AssignVideoSource(int32_t converter, MclSourceFunc callback) override {
        return MclAssignVideoSource(converter, callback);
    }
    int32_t AssignVideoFunc(int32_t converter, MclVideoFunc callback) override {
        return MclAssignVideoFunc(converter, callback);
    }
    int32_t AssignAudioSource(int32_t converter, MclSourceFunc callback) override {
        return MclAssignAudioSource(converter, callback);
    }
    int32_t AssignAudioFunc(int32_t converter, MclAudioFunc callback) override {
        return MclAssignAudioFunc(converter, callback);
    }
    int32_t AssignProgress(int32_t converter, MclProgressFunc callback) override {
        return MclAssignProgress(converter, callback);
    }
    int32_t AssignError(int32_t converter, MclErrorFunc callback) override {
        return MclAssignError(converter, callback);
    }

    int32_t ListCreate() override { return MclListCreate(); }
    int32_t ListFree(int32_t list) override { return MclListFree(list); }
    // The UTF-8 bytes live in a temporary QByteArray that is destroyed at the end of the
    // statement, so the char pointer is valid only during the call; the same holds for every path
    // passed below. The two trailing arguments are always 0 here.
    int32_t ListAdd(int32_t list, const QString& file, int32_t kind) override {
        return MclListAdd(list, file.toUtf8().constData(), kind, 0, 0);
    }
    int32_t ListGetFrameCount(int32_t list) override { return MclListGetFrameCount(list); }
    int32_t ListGetSampleCount(int32_t list) override { return MclListGetSampleCount(list); }

    QString ListGetName(int32_t list, int32_t index) override {
        // 264 bytes hold most paths; a longer one (UTF-8 Chinese names take
        // three bytes a character) is fetched again with the size it needs.
        std::vector<char> buffer(264);
        // The result is read as the size the name needs. Zero or less gives a null QString, which
        // answerSource takes as the end of the list. A value larger than the buffer leads to one
        // second call with a buffer of exactly that size.
        int32_t needed = MclListGetName(list, index, buffer.data(), int32_t(buffer.size()));
        if (needed <= 0) return QString();
        if (needed > int32_t(buffer.size())) {
            buffer.resize(size_t(needed));
            needed = MclListGetName(list, index, buffer.data(), int32_t(buffer.size()));
            if (needed <= 0) return QString();
        }
        return QString::fromUtf8(buffer.data());
    }

    int32_t SourceSetFile(int32_t source, const QString& file) override {
        return MclSourceSetFile(source, file.toUtf8().constData());
    }
    int32_t SourceFinished(int32_t source) override { return MclSourceFinished(source); }

    int32_t SetFormatPreset(int32_t converter, int32_t preset, int32_t tv) override {
        return MclSetFormatPreset(converter, preset, tv);
    }
    int32_t VideoSetKeepDuration(int32_t converter, int32_t keep) override {
        return MclVideoSetKeepDuration(converter, keep);
    }
    int32_t VideoSetFrameSize(int32_t converter, int32_t width, int32_t height) override {
        return MclVideoSetFrameSize(converter, width, height);
    }
    int32_t VideoSetFileName(int32_t converter, const QString& file) override {
        return MclVideoSetFileName(converter, file.toUtf8().constData());
    }
    int32_t AudioSetFileName(int32_t converter, const QString& file) override {
        return MclAudioSetFileName(converter, file.toUtf8().constData());
    }
    int32_t AudioSetFadeOut(int32_t converter, int32_t endSample, int32_t length) override {
        return MclAudioSetFadeOut(converter, endSample, length);
    }

    int32_t Convert(int32_t converter) override { return MclConvert(converter); }
    int32_t Abort(int32_t converter) override { return MclAbort(converter); }
    int32_t GetError() override { return MclGetError(); }
    QString GetErrorStr() override { return QString::fromUtf8(MclGetErrorStr()); }

    double GetElapsedTime(int32_t converter) override { return MclGetElapsedTime(converter); }
    double GetRemainingTime(int32_t converter, int32_t totalFrames, int32_t totalSamples) override {
        return MclGetRemainingTime(converter, totalFrames, totalSamples);
    }
    QString MakeTimeStr(double seconds) override {
        // MCL_TIME_STR_SIZE fits every time but one of more than 99 hours'
        // worth of digits; the larger buffer fits those too.
        char buffer[32] = {};
        // A negative result from the library gives a null QString instead of a partial text.
        if (MclMakeTimeStr(seconds, buffer, int32_t(sizeof buffer)) < 0) return QString();
        return QString::fromLatin1(buffer);
    }

    int32_t ImgShowInRect(int32_t image, void* paintDevice, int32_t left, int32_t top, int32_t width,
                          int32_t height) override {
        // Every drawing uses MCL_SHOW_STRETCH; callers cannot pick another show mode through this
        // interface.
        return MclImgShowInRect(image, paintDevice, left, top, width, height, MCL_SHOW_STRETCH);
    }
};

}  // namespace

// A function-local static, so the binding is built once on the first call and every caller gets
// the same object.
ConversionLibrary& RealConversionLibrary() {
    static MclBinding binding;
    return binding;
}

}  // namespace album::production
