/*
 * Reads one named sheet of a spreadsheet file into a grid of cells, choosing the path by the
 * file's first bytes: the compound form goes through freexl, and the zip form goes through libzip
 * and a streaming expat parser. For the zip form, ReadLayout follows the package's root
 * relationships to the workbook part, lists its sheets and reads the workbook's relationships. The
 * sheet's part and the shared strings are then found through those relationships, and each part is
 * streamed through an XmlHandler that keeps only what it needs. Both paths fill SheetCells by row
 * and column counted from 0, and they throw WorkbookError on unreadable input or when a limit is
 * passed.
 */
#include "WorkbookReader.h"

#include "Text.h"

#include <expat.h>
#include <freexl.h>
#include <zip.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>

namespace perennia {
namespace {

// The most bytes one part of a zip package is unpacked to: far beyond any real sheet, and a bound on what a
// small file that unpacks to gigabytes can cost.
constexpr zip_uint64_t kLargestPart = 512ull * 1024 * 1024;
// The last row a sheet of the XML form can have; a reference past it is no place in the sheet.
constexpr std::size_t kLastRow = 1'048'576;

std::string Named(const std::filesystem::path &aFile)
{
    return "\"" + aFile.string() + "\"";
}

// The local part of an element or attribute name that the namespace-aware parser gives as "uri|name".
std::string_view LocalName(const XML_Char *aName)
{
    // For example, "uri|sheet" gives "sheet"; a name without a namespace comes back whole.
    const std::string_view name(aName);
    const std::size_t bar = name.rfind('|');
    return bar == std::string_view::npos ? name : name.substr(bar + 1);
}

std::string_view Attribute(const XML_Char **aAttributes, std::string_view aLocalName)
{
    // expat passes attributes as a null-terminated array of name and value pairs, hence the step
    // of two. A missing attribute yields an empty view, which callers treat as absent.
    for (const XML_Char **attribute = aAttributes; *attribute != nullptr; attribute += 2)
        if (LocalName(attribute[0]) == aLocalName)
            return attribute[1];
    return {};
}

// Receives one XML part as a stream of elements and text.
class XmlHandler
{
public:
    virtual ~XmlHandler() = default;
    virtual void Start(std::string_view aName, const XML_Char **aAttributes) = 0;
    virtual void End(std::string_view aName) = 0;
    virtual void Text(std::string_view aText) = 0;
};

// Owns the open zip handle for its whole life. Copying is deleted so that the handle is discarded
// exactly once.
class ZipPackage
{
public:
    explicit ZipPackage(const std::filesystem::path &aFile)
        : file_(aFile)
    {
        int error = 0;
        zip_ = zip_open(aFile.c_str(), ZIP_RDONLY, &error);
        if (zip_ == nullptr) {
            zip_error_t detail;
            zip_error_init_with_code(&detail, error);
            const std::string why = zip_error_strerror(&detail);
            zip_error_fini(&detail);
            throw WorkbookError("The workbook " + Named(aFile) + " cannot be opened: " + why);
        }
    }
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;
    // The archive is opened read-only, so discarding it writes nothing back.
    ~ZipPackage() { zip_discard(zip_); }

    bool Has(const std::string &aPart) const
    {
        // Lookups ignore case, so asking for "xl/workbook.xml" also finds "XL/Workbook.xml", both
        // here and in Parse.
        return zip_name_locate(zip_, aPart.c_str(), ZIP_FL_NOCASE) >= 0;
    }

    // Streams the part through the parser; false when the package has no such part.
    bool Parse(const std::string &aPart, XmlHandler &aHandler) const
    {
        const zip_int64_t index = zip_name_locate(zip_, aPart.c_str(), ZIP_FL_NOCASE);
        if (index < 0)
            return false;
        zip_file_t *entry = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
        if (entry == nullptr)
            throw Damaged(aPart, zip_strerror(zip_));
        // The entry and the parser are freed on every way out of Parse, including the throws
        // inside the loop.
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(entry, zip_fclose);
        // The '|' separator must match the one LocalName splits on, or element names would not be
        // reduced to their local part.
        const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS(nullptr, '|'),
                                                                             XML_ParserFree);
        State state{aHandler, parser.get()};
        XML_SetUserData(parser.get(), &state);
        XML_SetElementHandler(
            parser.get(),
            [](void *aState, const XML_Char *aName, const XML_Char **aAttributes) {
                static_cast<State *>(aState)->handler.Start(LocalName(aName), aAttributes);
            },
            [](void *aState, const XML_Char *aName) {
                static_cast<State *>(aState)->handler.End(LocalName(aName));
            });
        XML_SetCharacterDataHandler(parser.get(), [](void *aState, const XML_Char *aText, int aLength) {
            static_cast<State *>(aState)->handler.Text(
                std::string_view(aText, static_cast<std::size_t>(aLength)));
        });
        // A workbook part never declares entities; one that does is refused rather than expanded.
        XML_SetEntityDeclHandler(parser.get(),
                                 [](void *aState, const XML_Char *, int, const XML_Char *, int,
                                    const XML_Char *, const XML_Char *, const XML_Char *, const XML_Char *) {
                                     auto *current = static_cast<State *>(aState);
                                     current->entities = true;
                                     XML_StopParser(current->parser, XML_FALSE);
                                 });
        // Each 64 KiB chunk is fed to expat as it arrives, so a part is never held whole in
        // memory.
        char buffer[1 << 16];
        zip_uint64_t total = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(entry, buffer, sizeof buffer);
            if (got < 0)
                throw Damaged(aPart, zip_file_strerror(entry));
            total += static_cast<zip_uint64_t>(got);
            // The limit counts unpacked bytes across all the chunks of this part. A small file
            // that inflates past 512 MiB is stopped at the chunk that crosses the limit.
            if (total > kLargestPart)
                throw WorkbookError("The workbook " + Named(file_) + " is too large to read");
            // zip_fread returns 0 at the end of the entry, and that empty call tells expat the
            // document is complete, so expat can still report unclosed elements.
            const bool last = got == 0;
            if (XML_Parse(parser.get(), buffer, static_cast<int>(got), last ? XML_TRUE : XML_FALSE)
                != XML_STATUS_OK) {
                // Stopping the parser from the entity handler makes XML_Parse fail, and the flag
                // picks the clearer message.
                if (state.entities)
                    throw Damaged(aPart, "it declares entities");
                throw Damaged(aPart, std::string(XML_ErrorString(XML_GetErrorCode(parser.get())))
                                         + " at line "
                                         + std::to_string(XML_GetCurrentLineNumber(parser.get())));
            }
            if (last)
                return true;
        }
    }

private:
    struct State
    {
        XmlHandler &handler;
        XML_Parser parser;
        bool entities = false;
    };

    // Builds the error without throwing it, so callers write "throw Damaged(...)".
    WorkbookError Damaged(const std::string &aPart, const std::string &aWhy) const
    {
        return WorkbookError("The workbook " + Named(file_) + " is damaged: " + aPart + " cannot be read ("
                             + aWhy + ")");
    }

    std::filesystem::path file_;
    zip_t *zip_ = nullptr;
};

// The relationships of one part: identity to target, and the target of the first relationship whose type
// ends in a given name.
class Relationships : public XmlHandler
{
public:
    // Attributes that are missing are kept as empty strings.
    void Start(std::string_view aName, const XML_Char **aAttributes) override
    {
        if (aName == "Relationship")
            items_.push_back({std::string(Attribute(aAttributes, "Id")),
                              std::string(Attribute(aAttributes, "Type")),
                              std::string(Attribute(aAttributes, "Target"))});
    }
    void End(std::string_view) override {}
    void Text(std::string_view) override {}

    std::string TargetOf(std::string_view aId) const
    {
        // The first relationship with a matching identity wins; an empty result means no part, and
        // callers treat it that way.
        for (const Item &item : items_)
            if (item.id == aId)
                return item.target;
        return {};
    }
    std::string TargetOfType(std::string_view aTypeEnd) const
    {
        for (const Item &item : items_)
            if (item.type.size() >= aTypeEnd.size()
                && item.type.compare(item.type.size() - aTypeEnd.size(), aTypeEnd.size(), aTypeEnd) == 0)
                return item.target;
        return {};
    }

private:
    struct Item
    {
        std::string id, type, target;
    };
    std::vector<Item> items_;
};

// A target of a relationship as a part name: absolute ("/xl/x.xml") or relative to the folder of the part
// that names it.
std::string ResolvePart(std::string_view aFolder, std::string_view aTarget)
{
    // Part names inside the zip have no leading slash, so an absolute target just drops its slash.
    if (!aTarget.empty() && aTarget.front() == '/')
        return std::string(aTarget.substr(1));
    std::string folder(aFolder);
    while (aTarget.substr(0, 3) == "../") {
        aTarget.remove_prefix(3);
        // The search starts before the folder's own trailing slash. For folder "xl/worksheets/"
        // and target "../sharedStrings.xml", it finds the slash at index 2, the folder becomes
        // "xl/" and the result is "xl/sharedStrings.xml". From "xl/" it finds none, so the folder
        // becomes empty.
        const std::size_t slash = folder.find_last_of('/', folder.empty() ? 0 : folder.size() - 2);
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    }
    return folder + std::string(aTarget);
}

// Keeps the trailing slash so that a name can be appended directly; a top-level part has the empty
// folder.
std::string FolderOf(std::string_view aPart)
{
    const std::size_t slash = aPart.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(aPart.substr(0, slash + 1));
}

std::string RelationshipsOf(std::string_view aPart)
{
    const std::size_t slash = aPart.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? aPart : aPart.substr(slash + 1);
    // For example, "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
    return FolderOf(aPart) + "_rels/" + std::string(name) + ".rels";
}

class SheetList : public XmlHandler
{
public:
    void Start(std::string_view aName, const XML_Char **aAttributes) override
    {
        // Attribute matches on the local name, so the namespaced relationship identity of each
        // sheet is found by "id".
        if (aName == "sheet")
            sheets.push_back(
                {std::string(Attribute(aAttributes, "name")), std::string(Attribute(aAttributes, "id"))});
    }
    void End(std::string_view) override {}
    void Text(std::string_view) override {}

    std::vector<std::pair<std::string, std::string>> sheets; // name, relationship
};

// The shared strings: each <si> is one string, the text of its <t> elements (rich text runs joined), without
// the phonetic readings (<rPh>) that only annotate it.
class SharedStrings : public XmlHandler
{
public:
    void Start(std::string_view aName, const XML_Char **) override
    {
        // Starting an item clears the text gathered so far, so runs from one string never leak
        // into the next.
        if (aName == "si") {
            inItem_ = true;
            current_.clear();
        } else if (aName == "rPh") {
            // A counter rather than a flag, so that <t> elements anywhere inside a reading are
            // skipped until every opened rPh has closed.
            ++phonetic_;
        } else if (aName == "t" && inItem_ && phonetic_ == 0) {
            inText_ = true;
        }
    }
    void End(std::string_view aName) override
    {
        if (aName == "si") {
            // Each closing </si> pushes exactly one string, even an empty one, so positions in the
            // list stay equal to the indices that cells use.
            strings.push_back(std::move(current_));
            current_.clear();
            inItem_ = false;
        } else if (aName == "rPh") {
            --phonetic_;
        } else if (aName == "t") {
            inText_ = false;
        }
    }
    void Text(std::string_view aText) override
    {
        if (inText_)
            current_ += aText;
    }

    std::vector<std::string> strings;

private:
    std::string current_;
    bool inItem_ = false;
    bool inText_ = false;
    int phonetic_ = 0;
};

std::optional<double> ReadXmlNumber(std::string_view aText)
{
    // The text must be non-empty after trimming and consumed to its end, and the result must be
    // finite; anything else is treated as no number.
    aText = Trim(aText);
    double value = 0;
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), value);
    if (aText.empty() || error != std::errc() || end != aText.data() + aText.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A cell reference ("AB12") as row and column from 0; nullopt when it is not one.
std::optional<std::pair<std::size_t, std::size_t>> ReadReference(std::string_view aReference)
{
    std::size_t column = 0;
    std::size_t i = 0;
    // Letters count in base 26 with no zero digit: "AB" gives 1 × 26 + 2 = 28, which is returned
    // as column 27. At most three letters are read, and a fourth is left to the digit parse, where
    // it fails.
    for (; i < aReference.size() && i < 3; ++i) {
        const char c = static_cast<char>(FoldCase(aReference[i]));
        if (c < 'a' || c > 'z')
            break;
        column = column * 26 + static_cast<std::size_t>(c - 'a' + 1);
    }
    std::size_t row = 0;
    const std::string_view digits = aReference.substr(i);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
    // i == 0 refuses a reference without letters, whose column would otherwise wrap when one is
    // subtracted. Row 0 and rows past kLastRow are refused as well.
    if (i == 0 || digits.empty() || error != std::errc() || end != digits.data() + digits.size() || row == 0
        || row > kLastRow)
        return std::nullopt;
    return std::pair{row - 1, column - 1};
}

class SheetReader : public XmlHandler
{
public:
    SheetReader(const std::vector<std::string> &aStrings, const SheetLimits &aLimits, SheetCells &aCells,
                const std::filesystem::path &aFile)
        : strings_(aStrings)
        , limits_(aLimits)
        , cells_(aCells)
        , file_(aFile)
    {}

    void Start(std::string_view aName, const XML_Char **aAttributes) override
    {
        if (aName == "row") {
            const std::optional<double> number = ReadXmlNumber(Attribute(aAttributes, "r"));
            // A missing or out-of-range row number falls back to the row after the previous one,
            // so rows written without numbers still land in order.
            row_ = number && *number >= 1 && *number <= static_cast<double>(kLastRow)
                       ? static_cast<std::size_t>(*number) - 1
                       : nextRow_;
            nextRow_ = row_ + 1;
            nextColumn_ = 0;
        } else if (aName == "c") {
            inCell_ = true;
            // Without a type attribute this is empty, and Store takes the numeric path.
            type_ = std::string(Attribute(aAttributes, "t"));
            value_.clear();
            inline_.clear();
            // Cells without a usable reference take the column after the previous cell in the row;
            // after C5 that is D, so its column is 3.
            if (const auto place = ReadReference(Attribute(aAttributes, "r"))) {
                cellRow_ = place->first;
                column_ = place->second;
            } else {
                cellRow_ = row_;
                column_ = nextColumn_;
            }
            nextColumn_ = column_ + 1;
        } else if (inCell_ && aName == "v") {
            // text_ chooses where character data goes: value_ for <v>, inline_ for the <t> runs of
            // an inline string.
            text_ = &value_;
        } else if (inCell_ && aName == "rPh") {
            ++phonetic_;
        } else if (inCell_ && aName == "t" && phonetic_ == 0) {
            text_ = &inline_;
        }
    }

    void End(std::string_view aName) override
    {
        // Closing <v> or <t> stops collecting, so whitespace between elements is not appended.
        if (aName == "v" || aName == "t") {
            text_ = nullptr;
        } else if (aName == "rPh") {
            --phonetic_;
        } else if (aName == "c") {
            inCell_ = false;
            Store();
        }
    }

    void Text(std::string_view aText) override
    {
        if (text_ != nullptr)
            *text_ += aText;
    }

private:
    void Store()
    {
        // Cells in columns past the limit are dropped silently and do not count toward the cell
        // limit.
        if (column_ >= limits_.columns || cellRow_ >= kLastRow)
            return;
        CellValue value;
        if (type_ == "s") {
            const std::optional<double> index = ReadXmlNumber(value_);
            // An index outside the shared strings means the sheet and its string table disagree,
            // so the whole file is refused rather than just the cell dropped.
            if (!index || *index < 0 || *index >= static_cast<double>(strings_.size()))
                throw WorkbookError("The workbook " + Named(file_)
                                    + " is damaged: a cell names shared string " + std::string(Trim(value_))
                                    + ", which it does not have");
            value = strings_[static_cast<std::size_t>(*index)];
        } else if (type_ == "inlineStr") {
            value = inline_;
        } else if (type_ == "str" || type_ == "d") {
            // Formula results given as text ("str") and dates written as text ("d") are kept as
            // their text.
            value = value_;
        } else if (type_ == "e") {
            // An error (#N/A, #DIV/0! ...) is no value.
        } else if (const std::optional<double> number = ReadXmlNumber(value_)) {
            // Numbers, and booleans as 1 and 0.
            value = *number;
        }
        // Errors and cells whose value text is not a number store nothing, and they leave any
        // earlier value at that place untouched.
        if (std::holds_alternative<std::monostate>(value))
            return;
        // Only stored cells count, so a sparse sheet can span many rows without reaching the
        // limit.
        if (++count_ > limits_.cells)
            throw WorkbookError("The workbook " + Named(file_) + " holds more cells than can be read");
        cells_.Set(cellRow_, column_, std::move(value));
    }

    // These members are references, so the strings, limits, cells and path must outlive the
    // reader, as they do inside ReadXlsxSheet.
    const std::vector<std::string> &strings_;
    const SheetLimits &limits_;
    SheetCells &cells_;
    const std::filesystem::path &file_;
    std::size_t row_ = 0;
    std::size_t nextRow_ = 0;
    std::size_t cellRow_ = 0;
    std::size_t column_ = 0;
    std::size_t nextColumn_ = 0;
    std::size_t count_ = 0;
    bool inCell_ = false;
    int phonetic_ = 0;
    std::string type_;
    std::string value_;
    std::string inline_;
    std::string *text_ = nullptr;
};

// The package's main part (the workbook) and its sheets with their parts.
struct XlsxLayout
{
    std::string workbook;
    Relationships relationships;
    SheetList sheets;
};

void ReadLayout(const ZipPackage &aPackage, const std::filesystem::path &aFile, XlsxLayout &aLayout)
{
    // The result of parsing the root relationships is ignored. Without them, or without an
    // officeDocument target, the conventional "xl/workbook.xml" is tried.
    Relationships root;
    aPackage.Parse("_rels/.rels", root);
    aLayout.workbook = ResolvePart("", root.TargetOfType("/officeDocument"));
    if (aLayout.workbook.empty())
        aLayout.workbook = "xl/workbook.xml";
    if (!aPackage.Parse(aLayout.workbook, aLayout.sheets))
        throw WorkbookError("The file " + Named(aFile) + " is not a workbook: it has no " + aLayout.workbook);
    // If the workbook has no relationships part, the list stays empty and any sheet lookup then
    // fails with "has no part".
    aPackage.Parse(RelationshipsOf(aLayout.workbook), aLayout.relationships);
}

std::optional<SheetCells> ReadXlsxSheet(const std::filesystem::path &aFile, std::string_view aSheet,
                                        const SheetLimits &aLimits)
{
    const ZipPackage package(aFile);
    XlsxLayout layout;
    ReadLayout(package, aFile, layout);
    const std::string folder = FolderOf(layout.workbook);
    // The first sheet whose name matches ignoring case is read; the others are never opened.
    for (const auto &[name, relationship] : layout.sheets.sheets) {
        if (!EqualsNoCase(name, aSheet))
            continue;
        const std::string part = ResolvePart(folder, layout.relationships.TargetOf(relationship));
        if (part.empty() || !package.Has(part))
            throw WorkbookError("The workbook " + Named(aFile) + " is damaged: the sheet \"" + name
                                + "\" has no part");
        SharedStrings strings;
        // Shared strings are read only after a sheet has matched, and a workbook without them
        // gives an empty list. Any "s" cell then stops the read as damaged.
        const std::string stringsTarget = layout.relationships.TargetOfType("/sharedStrings");
        if (!stringsTarget.empty())
            package.Parse(ResolvePart(folder, stringsTarget), strings);
        SheetCells cells;
        SheetReader reader(strings.strings, aLimits, cells, aFile);
        package.Parse(part, reader);
        return cells;
    }
    return std::nullopt;
}

class XlsHandle
{
public:
    explicit XlsHandle(const std::filesystem::path &aFile)
    {
        // The library may leave a handle behind even when it fails, so that handle is closed
        // before the throw.
        const int status = freexl_open(aFile.c_str(), &handle_);
        if (status != FREEXL_OK) {
            if (handle_ != nullptr)
                freexl_close(handle_);
            throw WorkbookError("The workbook " + Named(aFile) + " cannot be read (error "
                                + std::to_string(status) + " of the reader)");
        }
    }
    XlsHandle(const XlsHandle &) = delete;
    XlsHandle &operator=(const XlsHandle &) = delete;
    ~XlsHandle() { freexl_close(handle_); }
    const void *Get() const { return handle_; }

    std::vector<std::string> SheetNames() const
    {
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            return {};
        std::vector<std::string> names;
        // Sheet indices go to the library as unsigned short, so at most 65,536 names are listed.
        for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
            const char *name = nullptr;
            freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name);
            // An unnamed sheet becomes an empty name instead of being skipped, so positions in the
            // list match the indices ReadXlsSheet selects by.
            names.emplace_back(name != nullptr ? name : "");
        }
        return names;
    }

private:
    const void *handle_ = nullptr;
};

std::optional<SheetCells> ReadXlsSheet(const std::filesystem::path &aFile, std::string_view aSheet,
                                       const SheetLimits &aLimits)
{
    const XlsHandle xls(aFile);
    const std::vector<std::string> names = xls.SheetNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!EqualsNoCase(names[i], aSheet))
            continue;
        if (freexl_select_active_worksheet(xls.Get(), static_cast<unsigned short>(i)) != FREEXL_OK)
            throw WorkbookError("The workbook " + Named(aFile) + " is damaged: the sheet \"" + names[i]
                                + "\" cannot be read");
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(xls.Get(), &rows, &columns) != FREEXL_OK)
            throw WorkbookError("The workbook " + Named(aFile) + " is damaged: the sheet \"" + names[i]
                                + "\" cannot be read");
        // The columns read are capped by the limit: a sheet 300 columns wide read with a limit of
        // 100 has only its first 100 columns read.
        const unsigned short used
            = static_cast<unsigned short>(std::min<std::size_t>(columns, aLimits.columns));
        // This is checked on the declared dimensions before any cell is read, so empty cells count
        // too: 20,000 rows × 100 columns counts as 2,000,000 cells.
        if (static_cast<std::size_t>(rows) * used > aLimits.cells)
            throw WorkbookError("The workbook " + Named(aFile) + " holds more cells than can be read");
        SheetCells cells;
        for (unsigned int row = 0; row < rows; ++row) {
            for (unsigned short column = 0; column < used; ++column) {
                FreeXL_CellValue cell;
                // A cell the library cannot read is skipped rather than failing the sheet.
                if (freexl_get_cell_value(xls.Get(), row, column, &cell) != FREEXL_OK)
                    continue;
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    // Integers are stored as doubles, the same form the XML path gives numbers.
                    cells.Set(row, column, static_cast<double>(cell.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    if (std::isfinite(cell.value.double_value))
                        cells.Set(row, column, cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // Dates and times are kept in the text form the library gives them, not as day
                // numbers.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (cell.value.text_value != nullptr)
                        cells.Set(row, column, std::string(cell.value.text_value));
                    break;
                default:
                    break;
                }
            }
        }
        return cells;
    }
    return std::nullopt;
}

WorkbookKind KindOfFile(const std::filesystem::path &aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    if (!in)
        throw WorkbookError("The file " + Named(aFile) + " cannot be opened");
    // Zeroed so that gcount, not the buffer, decides how much is judged; a file shorter than eight
    // bytes is compared on the bytes it has.
    char first[8] = {};
    in.read(first, sizeof first);
    const WorkbookKind kind = WorkbookKindOf(std::string_view(first, static_cast<std::size_t>(in.gcount())));
    if (kind == WorkbookKind::None)
        throw WorkbookError("The file " + Named(aFile) + " is not a workbook");
    return kind;
}

} // namespace

const CellValue &SheetCells::At(std::size_t aRow, std::size_t aColumn) const
{
    // The empty value is static, so the reference returned for a missing cell stays valid after
    // the call.
    static const CellValue kNone;
    // Reading never grows the grid; rows and columns past the stored ones read as empty.
    if (aRow >= rows_.size() || aColumn >= rows_[aRow].size())
        return kNone;
    return rows_[aRow][aColumn];
}

void SheetCells::Set(std::size_t aRow, std::size_t aColumn, CellValue aValue)
{
    // Only the touched row is widened, so rows have different lengths, and At checks each row's
    // own size.
    if (aRow >= rows_.size())
        rows_.resize(aRow + 1);
    std::vector<CellValue> &row = rows_[aRow];
    if (aColumn >= row.size())
        row.resize(aColumn + 1);
    row[aColumn] = std::move(aValue);
}

WorkbookKind WorkbookKindOf(std::string_view aFirstBytes)
{
    constexpr std::string_view kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    constexpr std::string_view kZip("PK\x03\x04", 4);
    // The checks compare prefixes: input shorter than a signature has a shorter substr and cannot
    // match it.
    if (aFirstBytes.substr(0, kCompound.size()) == kCompound)
        return WorkbookKind::Xls;
    if (aFirstBytes.substr(0, kZip.size()) == kZip)
        return WorkbookKind::Xlsx;
    return WorkbookKind::None;
}

std::vector<std::string> WorkbookSheetNames(const std::filesystem::path &aFile)
{
    // KindOfFile throws for anything that is not a workbook, so any file that is not the compound
    // form is read as the zip form.
    if (KindOfFile(aFile) == WorkbookKind::Xls)
        return XlsHandle(aFile).SheetNames();
    const ZipPackage package(aFile);
    XlsxLayout layout;
    ReadLayout(package, aFile, layout);
    std::vector<std::string> names;
    for (const auto &sheet : layout.sheets.sheets)
        names.push_back(sheet.first);
    return names;
}

std::optional<SheetCells> ReadWorkbookSheet(const std::filesystem::path &aFile, std::string_view aSheet,
                                            const SheetLimits &aLimits)
{
    return KindOfFile(aFile) == WorkbookKind::Xls ? ReadXlsSheet(aFile, aSheet, aLimits)
                                                  : ReadXlsxSheet(aFile, aSheet, aLimits);
}

} // namespace perennia
