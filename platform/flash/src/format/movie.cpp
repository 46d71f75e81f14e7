/*
 * Turns a SWF file, or a JPEG picture, into a Movie. loadMovieFile picks the path by file suffix.
 * parseMovie checks the 8-byte header, inflates a CWS body with zlib, reads the frame rectangle,
 * rate and frame count, and rejects ActionScript 3 content before TimelineParser walks the tag
 * stream. TimelineParser fills the root timeline with per-frame control tags, sends definition
 * tags to the movie's dictionary, and parses each DefineSprite into its own timeline by recursing
 * with definitions disabled. One tag counter, passed by reference, spans the root and every
 * sprite, and warnings are collected on the Movie with each tag's file offset.
 */
#include "swf/movie.h"

#include "swf/codes.h"

#include "pm/jpegcodec.h"
#include "swf/reader.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>

namespace swf {

namespace {

using namespace code;  // tag codes

// Inflates the zlib body of a CWS file, stopping at `limit` bytes. A body
// that ends early keeps what was inflated (the movie plays what is valid).
pm::Result<QByteArray> inflateBody(const uint8_t* data, size_t size, size_t limit) {
    // The output buffer starts at the smaller of `limit` and 1 MiB and doubles whenever it fills,
    // never past `limit`; for a 3 MiB limit it grows 1, 2, then 3 MiB.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return pm::makeError(QStringLiteral("zlib failed to start"));
    QByteArray out;
    out.resize(static_cast<qsizetype>(std::min<size_t>(limit, 1u << 20)));
    stream.next_in = const_cast<Bytef*>(data);
    // avail_in is a 32-bit uInt, so input beyond 4 GiB is not offered to zlib.
    stream.avail_in = static_cast<uInt>(std::min<size_t>(size, 0xFFFFFFFFu));
    size_t produced = 0;
    int rc = Z_OK;
    // The loop ends when `limit` bytes have been produced, when zlib returns anything but Z_OK
    // (stream end, truncation or corruption), or when all input has been consumed.
    while (produced < limit) {
        if (produced == static_cast<size_t>(out.size()))
            out.resize(static_cast<qsizetype>(std::min<size_t>(limit, produced * 2)));
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
        stream.avail_out = static_cast<uInt>(static_cast<size_t>(out.size()) - produced);
        rc = inflate(&stream, Z_NO_FLUSH);
        // next_out always starts at `produced`, so the output so far is the buffer size minus the
        // space zlib left unused.
        produced = static_cast<size_t>(out.size()) - stream.avail_out;
        if (rc != Z_OK) break;
        if (stream.avail_in == 0) break;
    }
    inflateEnd(&stream);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR && produced == 0)
        return pm::makeError(QStringLiteral("the compressed movie data is corrupt"));
    // Whatever the final zlib code, a body with at least one inflated byte is returned, and an
    // empty one is an error.
    if (produced == 0) return pm::makeError(QStringLiteral("the compressed movie data is corrupt"));
    // Trims the unused tail left by the last doubling.
    out.resize(static_cast<qsizetype>(produced));
    return out;
}

// One tag's code and body length, as read from its record header.
struct TagHeader {
    int code = 0;
    size_t length = 0;
};

// The 16-bit little-endian word holds the tag code in its upper ten bits and a short length in the
// bits selected by kLongTagLength; when the short length equals that constant, a 32-bit length
// follows. Returns false only when the bytes for either field are missing, which ends the tag
// stream.
bool readTagHeader(Reader& r, TagHeader& header) {
    if (r.remaining() < 2) return false;
    const uint16_t codeAndLength = r.u16();
    header.code = codeAndLength >> 6;
    header.length = codeAndLength & kLongTagLength;
    if (header.length == kLongTagLength) {
        if (r.remaining() < 4) return false;
        header.length = r.u32();
    }
    return true;
}

// Reads the filter list of PlaceObject3. False when a filter of an unknown
// kind leaves the rest of the record unreadable.
bool readFilters(Reader& r, std::vector<Filter>& out) {
    // Every listed filter is parsed so the reader reaches the fields after the list, but only the
    // first kMaxFilters are kept.
    const int count = r.u8();
    for (int i = 0; i < count && !r.overflow(); ++i) {
        Filter f;
        const int id = r.u8();
        // The flags byte shared by shadows, glows and bevels.
        auto flags = [&](bool withOnTop) {
            const uint8_t b = r.u8();
            f.inner = b & kFilterInner;
            f.knockout = b & kFilterKnockout;
            f.hideObject = !(b & kFilterCompositeSource);
            // Bevels and gradient filters pack four pass bits beside an on-top flag; shadows and
            // glows give the pass count five bits.
            if (withOnTop) {
                f.onTop = b & kFilterOnTop;
                f.passes = b & 0x0F;
            } else {
                f.passes = b & 0x1F;
            }
        };
        switch (id) {
        case kFilterDropShadow:
            f.type = Filter::Type::DropShadow;
            f.color = r.rgba();
            f.blurX = r.fixed16();
            f.blurY = r.fixed16();
            f.angle = r.fixed16();
            f.distance = r.fixed16();
            f.strength = r.fixed8();
            flags(false);
            break;
        case kFilterBlur:
            f.type = Filter::Type::Blur;
            f.blurX = r.fixed16();
            f.blurY = r.fixed16();
            // Blur keeps its pass count in the top five bits of this byte.
            f.passes = r.u8() >> 3;
            break;
        case kFilterGlow:
            f.type = Filter::Type::Glow;
            f.color = r.rgba();
            f.blurX = r.fixed16();
            f.blurY = r.fixed16();
            f.strength = r.fixed8();
            f.distance = 0;
            flags(false);
            break;
        case kFilterBevel:  // the highlight colour comes first in the files authoring tools write
            f.type = Filter::Type::Bevel;
            f.highlight = r.rgba();
            f.color = r.rgba();
            f.blurX = r.fixed16();
            f.blurY = r.fixed16();
            f.angle = r.fixed16();
            f.distance = r.fixed16();
            f.strength = r.fixed8();
            flags(true);
            break;
        case kFilterGradientGlow:
        case kFilterGradientBevel: {
            f.type = id == kFilterGradientGlow ? Filter::Type::GradientGlow : Filter::Type::GradientBevel;
            // All stop colours come first, then all ratios; a ratio byte of 255 becomes 1.0.
            const int colors = r.u8();
            f.stops.resize(static_cast<size_t>(colors));
            for (auto& stop : f.stops) stop.color = r.rgba();
            for (auto& stop : f.stops) stop.ratio = r.u8() / 255.0;
            f.blurX = r.fixed16();
            f.blurY = r.fixed16();
            f.angle = r.fixed16();
            f.distance = r.fixed16();
            f.strength = r.fixed8();
            flags(true);
            break;
        }
        case kFilterConvolution: {
            f.type = Filter::Type::Convolution;
            f.matrixX = r.u8();
            f.matrixY = r.u8();
            f.divisor = r.f32();
            f.bias = r.f32();
            // Each kernel cell is a 4-byte float, so a 3×3 kernel needs 36 bytes. The two u8
            // dimensions allow up to 65025 cells, so the size is checked against the remaining
            // bytes before the vector is sized.
            const size_t cells = static_cast<size_t>(f.matrixX) * static_cast<size_t>(f.matrixY);
            if (cells * 4 > r.remaining()) return false;
            f.kernel.resize(cells);
            for (double& k : f.kernel) k = r.f32();
            f.defaultColor = r.rgba();
            const uint8_t b = r.u8();
            f.clamp = b & kConvolutionClamp;
            f.preserveAlpha = b & kConvolutionPreserveAlpha;
            break;
        }
        case kFilterColorMatrix:
            f.type = Filter::Type::ColorMatrix;
            // The number of values read is the size of Filter::matrix.
            for (double& m : f.matrix) m = r.f32();
            break;
        default:
            return false;
        }
        // A filter cut short by the end of the record fails the whole list.
        if (r.overflow()) return false;
        // Pass counts are kept within [0, kMaxFilterPasses].
        f.passes = std::clamp(f.passes, 0, kMaxFilterPasses);
        if (out.size() < kMaxFilters) out.push_back(std::move(f));
    }
    return !r.overflow();
}

// Reads PlaceObject clip actions: a reserved word, the union of all events, then records of event
// flags, byte size and action bytes, until a record with no events. Event flags are 32 bits from
// SWF version 6 on and 16 bits before it.
std::vector<ClipActionRecord> readClipActions(Reader& r, int version) {
    std::vector<ClipActionRecord> out;
    r.u16();  // reserved
    auto flags = [&]() -> uint32_t { return version >= 6 ? r.u32() : r.u16(); };
    flags();  // all events
    while (!r.overflow() && r.remaining() > 0) {
        const uint32_t events = flags();
        if (events == 0 || r.overflow()) break;
        size_t size = r.u32();
        if (r.overflow()) break;
        // A key-press event carries a key-code byte that the record size counts, so that byte is
        // removed from the size of the action bytes.
        if (events & kEventKeyPress) {
            r.u8();
            if (size > 0) --size;
        }
        // A size past the end of the tag is cut down to what remains, rather than rejecting the
        // record.
        if (size > r.remaining()) size = r.remaining();
        ClipActionRecord record;
        record.events = events;
        record.actions = std::make_shared<const QByteArray>(r.bytes(size));
        out.push_back(std::move(record));
        // The check follows the push, so at most 257 records are kept.
        if (out.size() > 256) break;
    }
    return out;
}

// `r` is taken by value, so reading the record never moves the caller's reader. For PlaceObject,
// the colour transform is optional, has no alpha, and is read only when bytes follow the matrix.
bool parsePlace(int code, Reader r, int version, PlaceRecord& place) {
    if (code == kPlaceObject) {
        place.characterId = r.u16();
        place.depth = r.u16();
        place.matrix = r.matrix();
        if (r.remaining() > 0) place.colorTransform = r.colorTransform(false);
        return !r.overflow() || place.matrix.has_value();
    }
    // PlaceObject2 and 3 give each optional field a flag bit and store the fields in this fixed
    // order; reading them out of order would misplace every later field.
    const uint8_t flags = r.u8();
    uint8_t flags2 = 0;
    if (code == kPlaceObject3) flags2 = r.u8();
    place.depth = r.u16();
    place.move = flags & kPlaceMove;
    const bool hasCharacter = flags & kPlaceHasCharacter;
    // The class name is skipped, not stored. It is present when its own flag is set, or when an
    // image placement also has a character.
    if (code == kPlaceObject3 && ((flags2 & kPlaceHasClassName) || ((flags2 & kPlaceHasImage) && hasCharacter)))
        r.cstring();  // class name
    if (hasCharacter) place.characterId = r.u16();
    if (flags & kPlaceHasMatrix) place.matrix = r.matrix();
    if (flags & kPlaceHasColorTransform) place.colorTransform = r.colorTransform(true);
    if (flags & kPlaceHasRatio) place.ratio = r.u16() / 65535.0;
    if (flags & kPlaceHasName) place.name = r.string(version);
    if (flags & kPlaceHasClipDepth) place.clipDepth = r.u16();
    // A record cut short before the PlaceObject3 extras is rejected, and the caller warns and
    // skips it.
    if (r.overflow()) return false;
    if (code == kPlaceObject3) {
        if (flags2 & kPlaceHasFilters) {
            std::vector<Filter> filters;
            // The placement itself is still kept, but without filters, blend mode, flags or clip
            // actions.
            if (!readFilters(r, filters)) return true;  // the rest cannot be located
            place.filters = std::move(filters);
        }
        if (flags2 & kPlaceHasBlendMode) {
            const int mode = r.u8();
            // Each extra is stored only if its byte was there; otherwise the field keeps its
            // default.
            if (!r.overflow()) place.blendMode = blendModeFromByte(mode);
        }
        if (flags2 & kPlaceHasCacheAsBitmap) {
            const int cache = r.u8();
            if (!r.overflow()) place.cacheAsBitmap = cache != 0;
        }
        if (flags2 & kPlaceHasVisible) {
            const uint8_t visible = r.u8();
            if (!r.overflow()) place.visible = visible != 0;
        }
        if (flags2 & kPlaceHasBackground) r.rgba();  // opaque background
        // A truncated extras section still yields the placement, but without clip actions.
        if (r.overflow()) return true;
    }
    if (flags & kPlaceHasClipActions) place.clipActions = readClipActions(r, version);
    return true;
}

// Walks a tag stream into a Timeline. Control tags collect into the current Frame until ShowFrame
// pushes it. The Movie and the shared tag counter are held by reference so that nested sprite
// parses update them too.
class TimelineParser {
public:
    // `body` is where the movie's body (the file after its 8-byte header,
    // decompressed) starts, so that a warning names a tag's byte in the file.
    TimelineParser(Movie& movie, size_t& tagCount, const uint8_t* body)
        : movie_(movie), tagCount_(tagCount), body_(body) {}

    // Reads tags into `timeline`. `isRoot` allows definitions; a sprite's own
    // tag stream holds control tags only.
    void parse(Reader r, Timeline& timeline, bool isRoot) {
        Frame current;
        bool currentHasTags = false;
        TagHeader header;
        for (;;) {
            // Offsets are measured from `body_`, the start of the buffer that sprite readers also
            // point into, so nested tags report file positions too; kHeaderBytes adds back the
            // 8-byte header. A tag 20 bytes into the body is reported at byte 28.
            tagOffset_ = kHeaderBytes + static_cast<size_t>(r.current() - body_);
            if (!readTagHeader(r, header)) break;
            // tagCount_ is shared with every nested sprite parse, so kMaxTags bounds the whole
            // movie, not each timeline.
            if (++tagCount_ > kMaxTags) {
                warn(QStringLiteral("too many tags; the rest of the movie is ignored"));
                break;
            }
            // Taking the body as a sub-reader moves `r` past the whole declared tag, so a case
            // that reads less, or fails, does not desynchronise the stream.
            Reader body = r.sub(header.length);  // a short last tag keeps what is there
            switch (header.code) {
            case kEnd:
                // Only an End tag marks the timeline complete; a stream that simply runs out
                // leaves it incomplete.
                timeline.complete = true;
                finish(timeline, current, currentHasTags);
                return;
            case kShowFrame:
                if (timeline.frames.size() >= static_cast<size_t>(kMaxFrames)) {
                    warn(QStringLiteral("too many frames; the rest of the movie is ignored"));
                    return;
                }
                // The tags seen since the last ShowFrame become one frame, even when there were
                // none.
                timeline.frames.push_back(std::move(current));
                current = Frame();
                currentHasTags = false;
                ++timeline.shownFrames;
                break;
            case kPlaceObject:
            case kPlaceObject2:
            case kPlaceObject3: {
                ControlTag tag;
                tag.kind = ControlTag::Kind::Place;
                if (parsePlace(header.code, body, movie_.version, tag.place)) {
                    current.tags.push_back(std::move(tag));
                    currentHasTags = true;
                } else {
                    warn(QStringLiteral("a malformed PlaceObject tag was skipped"));
                }
                break;
            }
            case kRemoveObject:
            case kRemoveObject2: {
                ControlTag tag;
                tag.kind = ControlTag::Kind::Remove;
                // RemoveObject names the character before the depth; only the depth is kept.
                if (header.code == kRemoveObject) body.u16();
                tag.depth = body.u16();
                if (!body.overflow()) {
                    current.tags.push_back(std::move(tag));
                    currentHasTags = true;
                }
                break;
            }
            case kDoAction:
            case kDoInitAction: {
                ControlTag tag;
                tag.kind = header.code == kDoAction ? ControlTag::Kind::DoAction : ControlTag::Kind::InitAction;
                if (header.code == kDoInitAction) body.u16();  // the sprite it initialises
                // The rest of the tag body is kept as one shared, immutable action block.
                tag.actions = std::make_shared<const QByteArray>(body.bytes(body.remaining()));
                current.tags.push_back(std::move(tag));
                currentHasTags = true;
                break;
            }
            case kFrameLabel: {
                const QString label = body.string(movie_.version);
                // Labels are numbered from 1 and name the frame still being built, so after two
                // ShowFrames a label points at frame 3.
                timeline.labels.emplace_back(label, static_cast<int>(timeline.frames.size()) + 1);
                break;
            }
            case kExportAssets:
                if (isRoot) {
                    const int count = body.u16();
                    // Names are stored lower-cased for case-insensitive lookup. A later export of
                    // the same name replaces the earlier id, and the map stops growing at 65536
                    // names.
                    for (int i = 0; i < count && !body.overflow() && movie_.exports.size() < 65536; ++i) {
                        const uint16_t id = body.u16();
                        const QString name = body.string(movie_.version);
                        if (!body.overflow()) movie_.exports[name.toLower()] = id;
                    }
                }
                break;
            case kSetBackgroundColor:
                if (isRoot) {
                    const Rgba c = body.rgb();
                    if (!body.overflow()) movie_.background = c;
                }
                break;
            case kDefineSprite:
                if (isRoot) defineSprite(body);
                break;
            default:
                // Definitions are only taken from the root stream and are ignored inside a sprite.
                // A failing definition only produces a warning, and parsing goes on.
                if (isRoot && isDrawableDefinitionTag(header.code)) {
                    const pm::Status status = parseDrawableDefinition(header.code, body, movie_.dictionary);
                    if (!status.ok()) warn(status.error());
                }
                break;  // other tags (sound, metadata, ...) change nothing we play
            }
        }
        finish(timeline, current, currentHasTags);
    }

private:
    // Keeps a trailing frame only when it holds control tags and the frame limit has room; a label
    // alone does not create a frame.
    void finish(Timeline& timeline, Frame& current, bool hasTags) {
        if (hasTags && timeline.frames.size() < static_cast<size_t>(kMaxFrames))
            timeline.frames.push_back(std::move(current));
    }

    // The nested parse runs with definitions disabled. The finished sprite replaces any character
    // already registered under its id.
    void defineSprite(Reader body) {
        const uint16_t id = body.u16();
        body.u16();  // declared frame count; the tag stream decides
        if (body.overflow()) return;
        auto sprite = std::make_shared<SpriteDef>();
        sprite->id = id;
        parse(body, sprite->timeline, false);
        movie_.dictionary.characters[id] = std::move(sprite);
    }

    // A warning about the tag being read, naming where it starts in the file.
    void warn(const QString& text) {
        // At most 100 warnings are kept; later ones are dropped.
        if (movie_.warnings.size() < 100)
            movie_.warnings.push_back(QStringLiteral("tag at byte %1: %2").arg(tagOffset_).arg(text));
    }

    static constexpr size_t kHeaderBytes = 8;
    Movie& movie_;
    size_t& tagCount_;
    const uint8_t* body_;
    size_t tagOffset_ = 0;
};

}  // namespace

// A linear, case-insensitive search: the first matching label wins, and 0, which is not a valid
// 1-based frame, means the label was not found.
int Timeline::frameOfLabel(const QString& label) const {
    for (const auto& [name, frame] : labels)
        if (name.compare(label, Qt::CaseInsensitive) == 0) return frame;
    return 0;
}

pm::Result<std::shared_ptr<Movie>> parseMovie(const QByteArray& bytes) {
    // The header is a 3-byte signature, a version byte, and a 32-bit little-endian length that
    // counts the header itself.
    if (bytes.size() < 8) return pm::makeError(QStringLiteral("the file is too short to be a SWF movie"));
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const QByteArray signature = bytes.left(3);
    if (signature == "ZWS") return pm::makeError(QStringLiteral("LZMA-compressed SWF movies (ZWS) are not supported"));
    if (signature != "FWS" && signature != "CWS") return pm::makeError(QStringLiteral("the file is not a SWF movie"));

    auto movie = std::make_shared<Movie>();
    movie->version = data[3];
    movie->compressed = signature == "CWS";
    movie->dictionary.swfVersion = movie->version;
    const uint32_t fileLength = Reader(data + 4, 4).u32();
    if (fileLength < 8) return pm::makeError(QStringLiteral("the SWF header gives an invalid file length"));
    // The header length bounds the body, so a length of 1000 gives a 992-byte body;
    // kMaxInflatedSize caps how much a header may ask for.
    const size_t bodyLength = std::min<size_t>(fileLength - 8, kMaxInflatedSize);

    QByteArray body;
    // A compressed body may supply more input than needed; inflation stops at bodyLength.
    if (movie->compressed) {
        auto inflated = inflateBody(data + 8, static_cast<size_t>(bytes.size()) - 8, bodyLength);
        if (!inflated) return pm::makeError(inflated.error());
        body = std::move(inflated.value());
    } else {
        // Bytes after the header's file length (a trailer) are not part of the movie.
        body =
            bytes.mid(8, static_cast<qsizetype>(std::min<size_t>(bodyLength, static_cast<size_t>(bytes.size()) - 8)));
    }

    // The body starts with the frame rectangle, an 8.8 fixed-point frame rate and the declared
    // frame count.
    Reader r(body);
    movie->frameSize = r.rect();
    const uint16_t rate = r.u16();
    movie->declaredFrames = r.u16();
    if (r.overflow()) return pm::makeError(QStringLiteral("the SWF header is truncated"));
    // A rate word of 6144 (24 × 256) gives 24 frames per second.
    movie->frameRate = rate / 256.0;
    if (movie->frameRate < 0.01) movie->frameRate = 12;  // 0 means "as fast as possible": play at a sane rate

    // AVM2 content: the ActionScript 3 flag together with ABC code.
    bool as3Flag = false;
    {
        // A copy of the reader, so the tag parse below still starts at the first tag. A DoABC tag
        // is rejected only when an earlier FileAttributes tag has set the ActionScript 3 flag.
        // Only root-level tags are seen here, because each sprite is read as a single tag.
        Reader scan = r;
        TagHeader header;
        size_t count = 0;
        while (readTagHeader(scan, header) && ++count < kMaxTags) {
            Reader tagBody = scan.sub(header.length);
            if (header.code == kFileAttributes) as3Flag = (tagBody.u8() & kAttributeActionScript3) != 0;
            if ((header.code == kDoAbc1 || header.code == kDoAbc2) && as3Flag)
                return pm::makeError(QStringLiteral("ActionScript 3 movies are not supported"));
            if (header.code == kEnd) break;
        }
    }

    size_t tagCount = 0;
    // This pointer matches the buffer `r` reads from, which the warning offsets rely on. The
    // parser lives only for this call, and the movie holds all its results.
    TimelineParser(*movie, tagCount, reinterpret_cast<const uint8_t*>(body.constData())).parse(r, movie->root, true);
    return movie;
}

// Wraps a decoded picture as a one-frame movie. The frame is sized at 20 twips per pixel, the
// picture becomes character 1, and the only frame places it at depth 1 with a default Matrix.
std::shared_ptr<Movie> pictureMovie(const QImage& picture) {
    auto movie = std::make_shared<Movie>();
    movie->version = 10;
    movie->dictionary.swfVersion = 10;
    movie->frameSize = {0, picture.width() * 20.0, 0, picture.height() * 20.0};
    movie->frameRate = 12;
    movie->declaredFrames = 1;
    movie->dictionary.characters[1] = makeBitmapCharacter(picture, 1);
    ControlTag place;
    place.kind = ControlTag::Kind::Place;
    place.place.depth = 1;
    place.place.characterId = 1;
    place.place.matrix = Matrix();
    Frame frame;
    frame.tags.push_back(std::move(place));
    movie->root.frames.push_back(std::move(frame));
    movie->root.shownFrames = 1;
    movie->root.complete = true;
    return movie;
}

pm::Result<std::shared_ptr<Movie>> loadMovieFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is compared in lower case, so .JPG files are also shown as pictures; every other
    // file is parsed as SWF.
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        auto picture = pm::decodeJpegFile(path);
        if (!picture) return pm::makeError(QStringLiteral("cannot show %1: %2").arg(path, picture.error()));
        return pictureMovie(picture.value());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pm::makeError(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    // A SWF file never exceeds its 32-bit length field; read no more than that.
    const QByteArray bytes = file.read(static_cast<qint64>(std::min<size_t>(kMaxInflatedSize + 8, 0xFFFFFFFFu)));
    // A file longer than the read cap is cut, and parseMovie then uses only what the header length
    // allows.
    auto movie = parseMovie(bytes);
    if (!movie) return pm::makeError(QStringLiteral("cannot play %1: %2").arg(path, movie.error()));
    return movie;
}

}  // namespace swf
