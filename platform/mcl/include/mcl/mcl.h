/*
 * mcl: the media conversion library.
 *
 * Turns a list of pictures and videos and a list of sound files into one
 * video file. The caller fills two lists, creates a converter, hands it its
 * callbacks and runs MclConvert, which blocks on the caller's thread and calls
 * back for every input file, every output frame, progress and errors.
 *
 * Conventions
 *  - Every object is an opaque 32-bit handle (int32_t). 0 is never a valid
 *    handle; handles of different kinds never coincide, so passing a list
 *    where a converter is expected gives MCL_EINVAL instead of a crash.
 *  - Objects come in create/free pairs: MclCreate/MclFree,
 *    MclListCreate/MclListFree. Source and image handles are lent to a
 *    callback and stop being valid when it returns.
 *  - Functions returning int32_t give 0 (or a non-negative value where
 *    documented) on success and a negative MCL_E* code on failure. Every
 *    failure is also recorded for MclGetError/MclGetErrorStr.
 *  - The end of a list is not an error and neither is an abort: MclConvert
 *    returns MCL_OK and MCL_ABORTED for them, and a negative code only when
 *    the conversion failed.
 *  - Strings are zero-terminated UTF-8; file names are paths in the local
 *    file system.
 *  - Time is counted in frames of 0.04 s (25 a second) on the input side,
 *    and sound in samples of 1/44100 s per channel (MCL_SAMPLE_RATE),
 *    whatever the rates of the files and of the output.
 *  - All functions may be called from any thread, also from inside a
 *    callback; callbacks run on the thread that called MclConvert.
 */
#ifndef MCL_MCL_H
#define MCL_MCL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(MCL_BUILDING)
#define MCL_API __attribute__((visibility("default")))
#else
#define MCL_API
#endif

/* Result codes. */
#define MCL_OK 0          /* done; for MclConvert: every list entry was converted */
#define MCL_ABORTED 1     /* MclConvert only: stopped by MclAbort; the file is finished */
#define MCL_EINVAL (-1)   /* unknown handle, bad argument or value out of range */
#define MCL_ENOMEM (-2)   /* out of memory */
#define MCL_EOPEN (-3)    /* an input file is missing or cannot be read */
#define MCL_EDECODE (-4)  /* an input file is not a picture, video or sound that can be decoded */
#define MCL_EOUTPUT (-5)  /* the output file cannot be created or written */
#define MCL_EENCODER (-6) /* an encoder is missing or failed */
#define MCL_EBUSY (-7)    /* the converter is converting */
#define MCL_ENOINPUT (-8) /* MclConvert: no source callbacks, or no input could be read at all */

/* Kinds of list entries for MclListAdd. */
#define MCL_KIND_VIDEO 8  /* a picture (BMP, JPEG, PNG, ...) or a video */
#define MCL_KIND_AUDIO 16 /* a sound file, or a video whose sound is used */

/* Format presets for MclSetFormatPreset. */
#define MCL_PRESET_NONE (-1)  /* MPEG-4 Part 2 + MP3 in AVI at the first picture's size, 25 frames/s */
#define MCL_PRESET_VCD 0      /* MPEG-1 + MP2, VCD program stream */
#define MCL_PRESET_SVCD 1     /* MPEG-2 + MP2, SVCD program stream */
#define MCL_PRESET_DVD 2      /* MPEG-2 + AC-3, DVD program stream */
#define MCL_PRESET_DVD_WIDE 3 /* as MCL_PRESET_DVD, displayed 16:9 (anamorphic) */
#define MCL_PRESET_MP4 6      /* H.264 + AAC in MP4 at the first picture's size */

/* TV systems for MclSetFormatPreset. */
#define MCL_TV_PAL 0  /* 25 frames/s, 576 (VCD 288) lines */
#define MCL_TV_NTSC 1 /* 29.97 frames/s, 480 (VCD 240) lines */

/* Progress statuses passed to MclProgressFunc. */
#define MCL_STATUS_DONE 0            /* the conversion has ended (also after an abort or a failure) */
#define MCL_STATUS_PREPARING 1       /* the conversion starts */
#define MCL_STATUS_REDUCING_COLORS 2 /* colours are being reduced (a palette format; none of this library's) */
#define MCL_STATUS_FRAME 3           /* an output frame is being made */

/* Answers an error callback may store. */
#define MCL_ANSWER_ABORT 1 /* stop the conversion; what was encoded is kept as a finished file */
#define MCL_ANSWER_SKIP 2  /* leave out the failing input and go on (the preset answer) */

/* Flags for MclImgShowInRect. */
#define MCL_SHOW_STRETCH 0     /* fill the whole rectangle */
#define MCL_SHOW_KEEP_ASPECT 1 /* fit into the rectangle keeping the aspect, centred */

/* Units. */
#define MCL_FRAME_RATE 25     /* input frames per second */
#define MCL_SAMPLE_RATE 44100 /* counting unit of samples */
#define MCL_TIME_STR_SIZE 16  /* buffer size that MclMakeTimeStr always fits into */

/*
 * Callbacks. All but the source callbacks receive the converter first.
 *
 * MclSourceFunc(source, index): asks for entry `index` (0, 1, 2,
 *   ... in turn) of an input list. Answer with MclSourceSetFile(source, path)
 *   or MclSourceFinished(source); answering neither ends that list. The file
 *   is opened and read when its turn comes, so the caller may rewrite the
 *   same file between two entries.
 * MclVideoFunc(converter, image, frame): the output frame number `frame`
 *   (counted from 0 over the whole video list, 25 a second) has been made and
 *   is about to be encoded; `image` is valid for MclImgShowInRect until the
 *   callback returns. When the output runs at another rate, the encoder
 *   repeats frames; this callback still comes once per input frame.
 * MclAudioFunc(converter, sample, count): `count` samples starting at sample
 *   number `sample` (in MCL_SAMPLE_RATE units) have gone to the encoder.
 * MclProgressFunc(converter, status, frame, sample): status
 *   MCL_STATUS_PREPARING once at the start, MCL_STATUS_FRAME before every
 *   MclVideoFunc with the same frame number and the samples encoded so far,
 *   MCL_STATUS_DONE once at the end with the totals.
 * MclErrorFunc(converter, code, answer): an input or output failed; `code`
 *   is the MCL_E* value, MclGetErrorStr gives its text. `*answer` is preset
 *   to MCL_ANSWER_SKIP; storing MCL_ANSWER_ABORT ends the conversion.
 *   Failures of the output end the conversion whatever the answer.
 */
typedef void (*MclSourceFunc)(int32_t source, int32_t index);
typedef void (*MclVideoFunc)(int32_t converter, int32_t image, int32_t frame);
typedef void (*MclAudioFunc)(int32_t converter, int32_t sample, int32_t count);
typedef void (*MclProgressFunc)(int32_t converter, int32_t status, int32_t frame, int32_t sample);
typedef void (*MclErrorFunc)(int32_t converter, int32_t code, int32_t* answer);

/* Converter. A new converter writes the MCL_PRESET_NONE format, keeps the
 * duration of every input frame and has no callbacks. Returns the handle,
 * or 0 when out of memory. */
MCL_API int32_t MclCreate(void);
/* Frees a converter. MCL_EBUSY while it converts (call MclAbort first and
 * free it after MclConvert has returned). */
MCL_API int32_t MclFree(int32_t converter);

/* Callback assignment; NULL removes a callback. MCL_EBUSY while converting. */
MCL_API int32_t MclAssignVideoSource(int32_t converter, MclSourceFunc callback);
MCL_API int32_t MclAssignVideoFunc(int32_t converter, MclVideoFunc callback);
MCL_API int32_t MclAssignAudioSource(int32_t converter, MclSourceFunc callback);
MCL_API int32_t MclAssignAudioFunc(int32_t converter, MclAudioFunc callback);
MCL_API int32_t MclAssignProgress(int32_t converter, MclProgressFunc callback);
MCL_API int32_t MclAssignError(int32_t converter, MclErrorFunc callback);

/* Lists of input files. */
MCL_API int32_t MclListCreate(void);
MCL_API int32_t MclListFree(int32_t list);
/* Appends `file` as an entry of `kind` (MCL_KIND_VIDEO or MCL_KIND_AUDIO);
 * `reserved1` and `reserved2` must be 0. The file is probed for its length:
 * a picture counts one frame, a video its duration at 25 frames a second,
 * a sound its duration in MCL_SAMPLE_RATE samples. Returns the index of the
 * new entry; when the file cannot be probed (MCL_EOPEN, MCL_EDECODE) the
 * entry is added all the same, counting nothing, since it is read again
 * when its turn comes. */
MCL_API int32_t MclListAdd(int32_t list, const char* file, int32_t kind, int32_t reserved1, int32_t reserved2);
/* Sum of the frames of all entries (0 for an unknown list). */
MCL_API int32_t MclListGetFrameCount(int32_t list);
/* Sum of the samples of all entries, in MCL_SAMPLE_RATE units (0 for an unknown list). */
MCL_API int32_t MclListGetSampleCount(int32_t list);
/* Copies the file name of entry `index` into `buffer` of `size` bytes.
 * Returns 0 when there is no such entry; otherwise the size the name needs,
 * terminator included. When that exceeds `size`, `buffer` gets an empty
 * string. */
MCL_API int32_t MclListGetName(int32_t list, int32_t index, char* buffer, int32_t size);

/* Answers of a source callback. */
MCL_API int32_t MclSourceSetFile(int32_t source, const char* file);
MCL_API int32_t MclSourceFinished(int32_t source);

/* Output settings. `preset` is an MCL_PRESET_* value, `tv` an MCL_TV_* value. */
MCL_API int32_t MclSetFormatPreset(int32_t converter, int32_t preset, int32_t tv);
/* Non-zero: every input frame lasts 0.04 s; output rates other than 25 a
 * second repeat frames. Zero: every input frame is one output frame. */
MCL_API int32_t MclVideoSetKeepDuration(int32_t converter, int32_t keep);
/* The size of the output pictures when the format preset sets none (no
 * preset, MPEG-4): every input is scaled into it keeping its shape, with
 * black bands where the shapes differ. Both even and from 2 to 8192; 0 x 0,
 * the default, takes the size of the first picture. */
MCL_API int32_t MclVideoSetFrameSize(int32_t converter, int32_t width, int32_t height);
/* Output file of the video and, unless MclAudioSetFileName names another
 * file, of the sound. An existing file is replaced. */
MCL_API int32_t MclVideoSetFileName(int32_t converter, const char* file);
/* Output file of the sound. The same name as the video (or none) puts the
 * sound into the video file; another name writes the sound alone into that
 * file, in the format its extension names. */
MCL_API int32_t MclAudioSetFileName(int32_t converter, const char* file);

/* Fades the sound out: its gain falls in a straight line from 1 at sample
 * `end_sample` - `length` to 0 at `end_sample` (MCL_SAMPLE_RATE units from
 * the output's start), and what follows is silent. May be called before and
 * while converting (also from a callback, to move the end as it becomes
 * known): it applies to the sound not yet encoded. A negative `end_sample`
 * removes the fade; a new conversion starts without one only if it was
 * removed. */
MCL_API int32_t MclAudioSetFadeOut(int32_t converter, int32_t end_sample, int32_t length);

/* Runs the conversion on the calling thread. Returns MCL_OK after the last
 * entry of the video list, MCL_ABORTED after MclAbort (the file holds what
 * was encoded and is finished), or a negative code when the conversion
 * failed (the file is finished as far as it got, when it could be opened).
 * Inputs that failed and were skipped do not make it fail; see
 * MclGetError. */
MCL_API int32_t MclConvert(int32_t converter);
/* Asks a running conversion to stop after the current frame; safe from any
 * callback and any thread. Returns MCL_OK, also when nothing is running. */
MCL_API int32_t MclAbort(int32_t converter);

/* Last error recorded on the calling thread (MclConvert clears it when it
 * starts): its MCL_E* code, 0 when none, and its text ("" when none). The
 * text stays valid until the next library call on this thread. */
MCL_API int32_t MclGetError(void);
MCL_API const char* MclGetErrorStr(void);

/* Seconds since the current or last conversion started (its whole length
 * once it has ended); 0 before any. */
MCL_API double MclGetElapsedTime(int32_t converter);
/* Estimated seconds to go, from the work done so far against the totals
 * given (frames, and samples in MCL_SAMPLE_RATE units); 0 when unknown. */
MCL_API double MclGetRemainingTime(int32_t converter, int32_t total_frames, int32_t total_samples);
/* Writes `seconds` as "HH:MM:SS" (rounded down, negative as 0, hours beyond
 * 99 as more digits) into `buffer` of `size` bytes. Returns the length
 * written, or MCL_EINVAL when it does not fit. */
MCL_API int32_t MclMakeTimeStr(double seconds, char* buffer, int32_t size);

/* Draws `image` (lent to MclVideoFunc) into the rectangle left, top, width,
 * height of `paint_device`, a QPaintDevice* (QImage, QPixmap, widget) that
 * no painter is active on. `flags` is MCL_SHOW_STRETCH or
 * MCL_SHOW_KEEP_ASPECT. */
MCL_API int32_t MclImgShowInRect(int32_t image, void* paint_device, int32_t left, int32_t top, int32_t width,
                                 int32_t height, int32_t flags);

#ifdef __cplusplus
}
#endif

#endif /* MCL_MCL_H */
