// The Flash 8 display properties of a clip as scripts read and write them:
// blendMode, filters, cacheAsBitmap and forceSmoothing. The filter objects
// come from the filter classes (builtins/filters.cpp).

#include "builtins/builtins.h"

#include "swf/codes.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace swf {

namespace {

// Blend mode names in the order of their numbers from code::kBlendNormal.
const char* const kBlendModeNames[] = {"normal", "layer",    "multiply", "screen", "lighten", "darken",  "difference",
                                       "add",    "subtract", "invert",   "alpha",  "erase",   "overlay", "hardlight"};

}  // namespace

bool PlayerImpl::getDisplayProperty(Clip& clip, const QString& name, Value& out) {
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (name.compare(QLatin1String("blendMode"), cs) == 0) {
        out =
            Value::string(QString::fromLatin1(kBlendModeNames[static_cast<int>(clip.blendMode) - code::kBlendNormal]));
        return true;
    }
    if (name.compare(QLatin1String("cacheAsBitmap"), cs) == 0) {
        out = Value::boolean(clip.cacheAsBitmap || !clip.filters.empty());
        return true;
    }
    if (name.compare(QLatin1String("forceSmoothing"), cs) == 0) {
        out = Value::boolean(clip.forceSmoothing);
        return true;
    }
    if (name.compare(QLatin1String("filters"), cs) == 0) {
        // A fresh array of fresh copies: changing it changes nothing until assigned back.
        std::vector<Value> list;
        for (const Filter& f : clip.filters) list.push_back(Value::object(builtins::filterObject(*this, f)));
        out = Value::object(newArray(std::move(list)));
        return true;
    }
    return false;
}

bool PlayerImpl::setDisplayProperty(Clip& clip, const QString& name, const Value& value) {
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (name.compare(QLatin1String("blendMode"), cs) == 0) {
        // A name (exactly as written) or a number (its low byte), or nothing
        // for normal; anything else leaves the mode as it is.
        if (value.isNullish()) {
            clip.blendMode = BlendMode::Normal;
        } else if (value.type == Value::Type::Number) {
            if (std::isfinite(value.n)) {
                const int mode = static_cast<int>(static_cast<int64_t>(value.n) & 0xFF);
                if (mode >= code::kBlendNormal && mode <= code::kBlendHardLight)
                    clip.blendMode = static_cast<BlendMode>(mode);
            }
        } else if (value.type == Value::Type::String) {
            for (int i = 0; i < static_cast<int>(std::size(kBlendModeNames)); ++i)
                if (value.s == QLatin1String(kBlendModeNames[i]))
                    clip.blendMode = static_cast<BlendMode>(code::kBlendNormal + i);
        }
        return true;
    }
    if (name.compare(QLatin1String("cacheAsBitmap"), cs) == 0) {
        clip.cacheAsBitmap = toBoolean(value);
        return true;
    }
    if (name.compare(QLatin1String("forceSmoothing"), cs) == 0) {
        clip.forceSmoothing = toBoolean(value);
        return true;
    }
    if (name.compare(QLatin1String("filters"), cs) == 0) {
        std::vector<Filter> list;
        if (value.isObject() && value.o->kind == Object::Kind::Array)
            for (const Value& e : value.o->elements)
                if (auto f = builtins::filterOf(*this, e); f && list.size() < kMaxFilters)
                    list.push_back(std::move(*f));
        clip.filters = std::move(list);
        return true;
    }
    return false;
}

}  // namespace swf
