// Turns the user guide (Markdown) into the HTML pages that Orvane opens in the
// browser: the whole guide, and one section of it on a page of its own.
//
//   orvane-guide-pages LANGUAGE GUIDE.md GUIDE.html SECTION-HEADING SECTION.html
//
// writes GUIDE.html (the whole guide) and SECTION.html (the section headed
// "## SECTION-HEADING", with a link to the whole guide); LANGUAGE is the pages'
// language tag ("en", "zh-CN"). Every heading gets an anchor named after its
// text ("install-and-start"), and every table row that begins with a status
// code gets "code-N", so that a link can open the page at a message. Exit 1 when
// the guide cannot be read, has no such section, or a page cannot be written.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct NodeFree {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct ParserFree {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
using Node = std::unique_ptr<cmark_node, NodeFree>;
using Parser = std::unique_ptr<cmark_parser, ParserFree>;

// Anchors are written into the pages as raw HTML; the guide is our own text.
constexpr int kOptions = CMARK_OPT_UNSAFE;

bool isType(cmark_node* node, const char* type)
{
    return std::string(cmark_node_get_type_string(node)) == type;
}

// The text of a node and everything below it.
std::string plainText(cmark_node* node)
{
    std::string text;
    if (const char* literal = cmark_node_get_literal(node);
        literal &&
        (cmark_node_get_type(node) == CMARK_NODE_TEXT || cmark_node_get_type(node) == CMARK_NODE_CODE))
        text += literal;
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child))
        text += plainText(child);
    return text;
}

// "Install and start" -> "install-and-start", as GitHub names its headings'
// anchors: lower case, punctuation dropped, spaces as hyphens; letters of
// other scripts are kept.
std::string slug(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u) || c == '-' || c == '_')
            out += static_cast<char>(u < 0x80 ? std::tolower(u) : u);
        else if (c == ' ')
            out += '-';
    }
    // Full-width punctuation of Chinese headings is not part of a name either.
    for (const std::string mark : {"：", "，", "。", "（", "）", "、", "？"}) {
        for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark))
            out.erase(at, mark.size());
    }
    return out;
}

void prependAnchor(cmark_node* node, const std::string& id)
{
    cmark_node* anchor = cmark_node_new(CMARK_NODE_HTML_INLINE);
    cmark_node_set_literal(anchor, ("<a id=\"" + id + "\"></a>").c_str());
    cmark_node_prepend_child(node, anchor);
}

bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string trimmed(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t");
    const auto end = text.find_last_not_of(" \t");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// One anchor per heading (a repeated name gets -1, -2, ...) and one per
// status code, in the first cell of its table row.
void addAnchors(cmark_node* document)
{
    std::map<std::string, int> used;
    std::vector<cmark_node*> headings;
    std::vector<cmark_node*> rows;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (event != CMARK_EVENT_ENTER)
            continue;
        if (cmark_node_get_type(node) == CMARK_NODE_HEADING)
            headings.push_back(node);
        else if (isType(node, "table_row"))
            rows.push_back(node);
    }
    cmark_iter_free(iter);

    for (cmark_node* heading : headings) {
        std::string id = slug(plainText(heading));
        const int seen = used[id]++;
        if (seen > 0)
            id += '-' + std::to_string(seen);
        prependAnchor(heading, id);
    }
    for (cmark_node* row : rows) {
        cmark_node* first = cmark_node_first_child(row);
        const std::string code = first ? trimmed(plainText(first)) : std::string();
        if (allDigits(code))
            prependAnchor(first, "code-" + code);
    }
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

bool writePage(const std::string& path, const std::string& language, const std::string& title,
               cmark_node* document, cmark_llist* extensions)
{
    char* body = cmark_render_html(document, kOptions, extensions);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<!DOCTYPE html>\n<html lang=\"" << language << "\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width\">\n<title>" << escaped(title)
        << "</title>\n<style>\n"
        << "body { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; "
           "line-height: 1.5; }\n"
        << "table { border-collapse: collapse; }\n"
        << "th, td { border: 1px solid #aaa; padding: 0.3em 0.5em; vertical-align: top; }\n"
        << "tr:target, td:target { background: #fff3c4; }\n"
        << "pre, code { background: #f2f2f2; }\n"
        << "</style>\n</head>\n<body>\n"
        << body << "</body>\n</html>\n";
    std::free(body);
    out.flush();
    return static_cast<bool>(out);
}

// The nodes from the "## heading" to the next heading of that level or above,
// moved into a document of their own; null when there is no such heading.
Node takeSection(cmark_node* document, const std::string& heading)
{
    cmark_node* start = nullptr;
    for (cmark_node* node = cmark_node_first_child(document); node; node = cmark_node_next(node)) {
        if (cmark_node_get_type(node) == CMARK_NODE_HEADING && cmark_node_get_heading_level(node) == 2 &&
            plainText(node) == heading) {
            start = node;
            break;
        }
    }
    if (!start)
        return nullptr;
    Node section(cmark_node_new(CMARK_NODE_DOCUMENT));
    for (cmark_node* node = start; node;) {
        cmark_node* next = cmark_node_next(node);
        if (node != start && cmark_node_get_type(node) == CMARK_NODE_HEADING &&
            cmark_node_get_heading_level(node) <= 2)
            break;
        cmark_node_unlink(node);
        cmark_node_append_child(section.get(), node);
        node = next;
    }
    return section;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: orvane-guide-pages LANGUAGE GUIDE.md GUIDE.html SECTION-HEADING SECTION.html\n");
        return 2;
    }
    const std::string language = argv[1];
    const std::string guidePath = argv[2];
    const std::string guidePage = argv[3];
    const std::string heading = argv[4];
    const std::string sectionPage = argv[5];

    std::ifstream in(guidePath, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "orvane-guide-pages: cannot read %s\n", guidePath.c_str());
        return 1;
    }
    const std::string markdown = read.str();

    cmark_gfm_core_extensions_ensure_registered();
    Parser parser(cmark_parser_new(kOptions));
    cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension("table"));
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    Node document(cmark_parser_finish(parser.get()));
    cmark_llist* extensions = cmark_parser_get_syntax_extensions(parser.get());
    addAnchors(document.get());

    // The guide's own title, in its language.
    std::string title = "Orvane";
    if (cmark_node* first = cmark_node_first_child(document.get());
        first && cmark_node_get_type(first) == CMARK_NODE_HEADING)
        title = plainText(first);

    if (!writePage(guidePage, language, title, document.get(), extensions)) {
        std::fprintf(stderr, "orvane-guide-pages: cannot write %s\n", guidePage.c_str());
        return 1;
    }
    Node section = takeSection(document.get(), heading);
    if (!section) {
        std::fprintf(stderr, "orvane-guide-pages: %s has no section \"## %s\"\n", guidePath.c_str(),
                     heading.c_str());
        return 1;
    }
    // A link back to the whole guide, named by its title.
    const std::string link =
        "[" + title + "](" + std::filesystem::path(guidePage).filename().string() + ")\n";
    Node back(cmark_parse_document(link.data(), link.size(), kOptions));
    while (cmark_node* node = cmark_node_first_child(back.get())) {
        cmark_node_unlink(node);
        cmark_node_append_child(section.get(), node);
    }
    if (!writePage(sectionPage, language, title + ": " + heading, section.get(), extensions)) {
        std::fprintf(stderr, "orvane-guide-pages: cannot write %s\n", sectionPage.c_str());
        return 1;
    }
    return 0;
}
