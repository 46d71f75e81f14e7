#pragma once
// The numbers of the SWF file format: tag codes, AVM1 action codes and the
// kinds, flags and indices inside records. The engine's reader and the movie
// maker's writer both take them from here, so that each is written in one
// place.

#include <cstdint>

namespace swf::code {

// A tag record's header: the code in the upper 10 bits of a 16-bit word and
// the body's length in the lower 6; this length means a 32-bit length follows.
inline constexpr int kLongTagLength = 0x3F;

// Actions from this code up carry a 16-bit length and a payload.
inline constexpr uint8_t kFirstActionWithLength = 0x80;

// Tag codes.
enum Tag : int {
    kEnd = 0,
    kShowFrame = 1,
    kDefineShape = 2,
    kPlaceObject = 4,
    kRemoveObject = 5,
    kDefineBits = 6,
    kJpegTables = 8,
    kSetBackgroundColor = 9,
    kDefineFont = 10,
    kDefineText = 11,
    kDoAction = 12,
    kDefineFontInfo = 13,
    kDefineBitsLossless = 20,
    kDefineBitsJpeg2 = 21,
    kDefineShape2 = 22,
    kPlaceObject2 = 26,
    kRemoveObject2 = 28,
    kDefineShape3 = 32,
    kDefineText2 = 33,
    kDefineBitsJpeg3 = 35,
    kDefineBitsLossless2 = 36,
    kDefineEditText = 37,
    kDefineSprite = 39,
    kFrameLabel = 43,
    kDefineFont2 = 48,
    kExportAssets = 56,
    kDoInitAction = 59,
    kDefineFontInfo2 = 62,
    kFileAttributes = 69,
    kPlaceObject3 = 70,
    kDoAbc1 = 72,
    kDefineFontAlignZones = 73,
    kDefineFont3 = 75,
    kDoAbc2 = 82,
    kDefineShape4 = 83,
    kDefineFontName = 88,
};

// AVM1 action codes (those of 0x80 and above carry a length and a payload).
enum Action : uint8_t {
    kActionEnd = 0x00,
    kNextFrame = 0x04,
    kPreviousFrame = 0x05,
    kPlay = 0x06,
    kStop = 0x07,
    kToggleQuality = 0x08,
    kStopSounds = 0x09,
    kAdd = 0x0A,
    kSubtract = 0x0B,
    kMultiply = 0x0C,
    kDivide = 0x0D,
    kEquals = 0x0E,
    kLess = 0x0F,
    kAnd = 0x10,
    kOr = 0x11,
    kNot = 0x12,
    kStringEquals = 0x13,
    kStringLength = 0x14,
    kStringExtract = 0x15,
    kPop = 0x17,
    kToInteger = 0x18,
    kGetVariable = 0x1C,
    kSetVariable = 0x1D,
    kSetTarget2 = 0x20,
    kStringAdd = 0x21,
    kGetProperty = 0x22,
    kSetProperty = 0x23,
    kCloneSprite = 0x24,
    kRemoveSprite = 0x25,
    kTrace = 0x26,
    kStartDrag = 0x27,
    kEndDrag = 0x28,
    kStringLess = 0x29,
    kThrow = 0x2A,
    kCastOp = 0x2B,
    kImplementsOp = 0x2C,
    kRandomNumber = 0x30,
    kMbStringLength = 0x31,
    kCharToAscii = 0x32,
    kAsciiToChar = 0x33,
    kGetTime = 0x34,
    kMbStringExtract = 0x35,
    kMbCharToAscii = 0x36,
    kMbAsciiToChar = 0x37,
    kDelete = 0x3A,
    kDelete2 = 0x3B,
    kDefineLocal = 0x3C,
    kCallFunction = 0x3D,
    kReturn = 0x3E,
    kModulo = 0x3F,
    kNewObject = 0x40,
    kDefineLocal2 = 0x41,
    kInitArray = 0x42,
    kInitObject = 0x43,
    kTypeOf = 0x44,
    kTargetPath = 0x45,
    kEnumerate = 0x46,
    kAdd2 = 0x47,
    kLess2 = 0x48,
    kEquals2 = 0x49,
    kToNumber = 0x4A,
    kToString = 0x4B,
    kPushDuplicate = 0x4C,
    kStackSwap = 0x4D,
    kGetMember = 0x4E,
    kSetMember = 0x4F,
    kIncrement = 0x50,
    kDecrement = 0x51,
    kCallMethod = 0x52,
    kNewMethod = 0x53,
    kInstanceOf = 0x54,
    kEnumerate2 = 0x55,
    kBitAnd = 0x60,
    kBitOr = 0x61,
    kBitXor = 0x62,
    kBitLShift = 0x63,
    kBitRShift = 0x64,
    kBitURShift = 0x65,
    kStrictEquals = 0x66,
    kGreater = 0x67,
    kStringGreater = 0x68,
    kExtends = 0x69,
    kGotoFrame = 0x81,
    kGetUrl = 0x83,
    kStoreRegister = 0x87,
    kConstantPool = 0x88,
    kWaitForFrame = 0x8A,
    kSetTarget = 0x8B,
    kGoToLabel = 0x8C,
    kWaitForFrame2 = 0x8D,
    kDefineFunction2 = 0x8E,
    kTry = 0x8F,
    kWith = 0x94,
    kPush = 0x96,
    kJump = 0x99,
    kGetUrl2 = 0x9A,
    kDefineFunction = 0x9B,
    kIf = 0x9D,
    kCall = 0x9E,
    kGotoFrame2 = 0x9F,
};

// Value types of a Push action's values.
enum PushType : uint8_t {
    kPushString = 0,
    kPushFloat = 1,
    kPushNull = 2,
    kPushUndefined = 3,
    kPushRegister = 4,
    kPushBoolean = 5,
    kPushDouble = 6,
    kPushInteger = 7,
    kPushConstant8 = 8,
    kPushConstant16 = 9,
};

// GetURL2's flags: the send method in the low two bits.
inline constexpr uint8_t kGetUrl2LoadTarget = 0x40;     // the target is a clip, not a window
inline constexpr uint8_t kGetUrl2LoadVariables = 0x80;  // read variables, not a movie

// GotoFrame2's flags.
inline constexpr uint8_t kGotoFrame2Play = 0x01;
inline constexpr uint8_t kGotoFrame2SceneBias = 0x02;

// DefineFunction2's flags: what is preloaded into registers or suppressed.
enum Function2Flag : uint16_t {
    kPreloadThis = 0x0001,
    kSuppressThis = 0x0002,
    kPreloadArguments = 0x0004,
    kSuppressArguments = 0x0008,
    kPreloadSuper = 0x0010,
    kSuppressSuper = 0x0020,
    kPreloadRoot = 0x0040,
    kPreloadParent = 0x0080,
    kPreloadGlobal = 0x0100,
};

// Clip properties by their index (GetProperty / SetProperty).
enum Property : int {
    kPropertyX = 0,
    kPropertyY = 1,
    kPropertyXScale = 2,
    kPropertyYScale = 3,
    kPropertyCurrentFrame = 4,
    kPropertyTotalFrames = 5,
    kPropertyAlpha = 6,
    kPropertyVisible = 7,
    kPropertyWidth = 8,
    kPropertyHeight = 9,
    kPropertyRotation = 10,
    kPropertyTarget = 11,
    kPropertyFramesLoaded = 12,
    kPropertyName = 13,
    kPropertyDropTarget = 14,
    kPropertyUrl = 15,
    kPropertyHighQuality = 16,
    kPropertyFocusRect = 17,
    kPropertySoundBufTime = 18,
    kPropertyQuality = 19,
    kPropertyXMouse = 20,
    kPropertyYMouse = 21,
};

// FileAttributes flags.
enum FileAttribute : uint32_t {
    kAttributeUseNetwork = 0x01,
    kAttributeActionScript3 = 0x08,
    kAttributeHasMetadata = 0x10,
};

// PlaceObject2 flags (the first flags byte of PlaceObject3 too).
enum PlaceFlag : uint8_t {
    kPlaceMove = 0x01,
    kPlaceHasCharacter = 0x02,
    kPlaceHasMatrix = 0x04,
    kPlaceHasColorTransform = 0x08,
    kPlaceHasRatio = 0x10,
    kPlaceHasName = 0x20,
    kPlaceHasClipDepth = 0x40,
    kPlaceHasClipActions = 0x80,
};

// PlaceObject3's second flags byte.
enum Place3Flag : uint8_t {
    kPlaceHasFilters = 0x01,
    kPlaceHasBlendMode = 0x02,
    kPlaceHasCacheAsBitmap = 0x04,
    kPlaceHasClassName = 0x08,
    kPlaceHasImage = 0x10,
    kPlaceHasVisible = 0x20,
    kPlaceHasBackground = 0x40,
};

// Clip event bits of a clip action record (CLIPEVENTFLAGS, little-endian).
enum ClipEvent : uint32_t {
    kEventLoad = 0x01,
    kEventEnterFrame = 0x02,
    kEventUnload = 0x04,
    kEventData = 0x8000,
    kEventKeyPress = 0x020000,
};

// Fill style kinds.
enum FillKind : uint8_t {
    kFillSolid = 0x00,
    kFillLinearGradient = 0x10,
    kFillRadialGradient = 0x12,
    kFillFocalGradient = 0x13,
    kFillRepeatingBitmap = 0x40,
    kFillClippedBitmap = 0x41,
    kFillRepeatingBitmapNonSmoothed = 0x42,
    kFillClippedBitmapNonSmoothed = 0x43,
};

// A gradient's spread and interpolation modes (GRADIENT's first byte: spread
// in bits 7-6, interpolation in bits 5-4, the stop count below).
enum GradientSpread : uint8_t { kSpreadPad = 0, kSpreadReflect = 1, kSpreadRepeat = 2 };
enum GradientInterpolation : uint8_t { kInterpolationRgb = 0, kInterpolationLinearRgb = 1 };

// A style array's count byte that means a 16-bit count follows (DefineShape2 on).
inline constexpr uint8_t kExtendedCount = 0xFF;

// LINESTYLE2 (DefineShape4) caps and joins.
enum LineCap : uint8_t { kCapRound = 0, kCapNone = 1, kCapSquare = 2 };
enum LineJoin : uint8_t { kJoinRound = 0, kJoinBevel = 1, kJoinMiter = 2 };

// Filter ids of a PlaceObject3 filter list.
enum FilterId : uint8_t {
    kFilterDropShadow = 0,
    kFilterBlur = 1,
    kFilterGlow = 2,
    kFilterBevel = 3,
    kFilterGradientGlow = 4,
    kFilterConvolution = 5,
    kFilterColorMatrix = 6,
    kFilterGradientBevel = 7,
};

// The flags byte that closes a convolution filter.
inline constexpr uint8_t kConvolutionPreserveAlpha = 0x01;
inline constexpr uint8_t kConvolutionClamp = 0x02;

// The flags byte that closes a shadow, glow or bevel filter.
inline constexpr uint8_t kFilterInner = 0x80;
inline constexpr uint8_t kFilterKnockout = 0x40;
inline constexpr uint8_t kFilterCompositeSource = 0x20;
inline constexpr uint8_t kFilterOnTop = 0x10;  // bevels

// Blend modes by their PlaceObject3 number (0 reads as normal).
enum BlendModeNumber : uint8_t {
    kBlendNormal = 1,
    kBlendLayer = 2,
    kBlendMultiply = 3,
    kBlendScreen = 4,
    kBlendLighten = 5,
    kBlendDarken = 6,
    kBlendDifference = 7,
    kBlendAdd = 8,
    kBlendSubtract = 9,
    kBlendInvert = 10,
    kBlendAlpha = 11,
    kBlendErase = 12,
    kBlendOverlay = 13,
    kBlendHardLight = 14,
};

// Pixel formats of DefineBitsLossless(2).
enum LosslessFormat : uint8_t {
    kLosslessColorMapped = 3,
    kLosslessRgb15 = 4,
    kLosslessRgb32 = 5,
};

// DefineEditText's two flags bytes.
enum EditTextFlag : uint8_t {
    kEditHasFont = 0x01,
    kEditHasMaxLength = 0x02,
    kEditHasTextColor = 0x04,
    kEditReadOnly = 0x08,
    kEditPassword = 0x10,
    kEditMultiline = 0x20,
    kEditWordWrap = 0x40,
    kEditHasText = 0x80,
};
enum EditTextFlag2 : uint8_t {
    kEditUseOutlines = 0x01,
    kEditHtml = 0x02,
    kEditWasStatic = 0x04,
    kEditBorder = 0x08,
    kEditNoSelect = 0x10,
    kEditHasLayout = 0x20,
    kEditAutoSize = 0x40,
    kEditHasFontClass = 0x80,
};

// DefineFont2 / DefineFont3 flags.
enum Font2Flag : uint8_t {
    kFontBold = 0x01,
    kFontItalic = 0x02,
    kFontWideCodes = 0x04,
    kFontWideOffsets = 0x08,
    kFontAnsi = 0x10,
    kFontSmallText = 0x20,
    kFontShiftJis = 0x40,
    kFontHasLayout = 0x80,
};

// Language codes of DefineFont2 / DefineFont3 and DefineFontInfo2.
enum LanguageCode : uint8_t {
    kLanguageNone = 0,
    kLanguageLatin = 1,
    kLanguageJapanese = 2,
    kLanguageKorean = 3,
    kLanguageSimplifiedChinese = 4,
    kLanguageTraditionalChinese = 5,
};

// DefineFontInfo(2) flags.
enum FontInfoFlag : uint8_t {
    kFontInfoWideCodes = 0x01,
    kFontInfoBold = 0x02,
    kFontInfoItalic = 0x04,
    kFontInfoAnsi = 0x08,
    kFontInfoShiftJis = 0x10,
    kFontInfoSmallText = 0x20,
};

// A text record's first byte (DefineText): a style record and what it sets.
enum TextRecordFlag : uint8_t {
    kTextHasXOffset = 0x01,
    kTextHasYOffset = 0x02,
    kTextHasColor = 0x04,
    kTextHasFont = 0x08,
    kTextStyleRecord = 0x80,
};

}  // namespace swf::code
