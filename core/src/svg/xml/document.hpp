#pragma once
// A read-only XML document over a face's source text.
//
// Face SVG is processed as text: callers find byte ranges here and splice the
// source, so every node and attribute knows exactly where it sits in the bytes
// it was read from. The parse is expat's (well-formedness, namespaces, entity
// amplification limits); this layer adds the tree and the byte ranges.
//
// Usage:
//   auto parsed = quillmere_core::svg::xml::parse_svg_document(text);
//   if (!parsed) return std::unexpected(parsed.error());   // "Failed to parse SVG: ..."
//   const Document& doc = *parsed;
//   for (Node node : doc.nodes()) {                          // document order, document node first
//     if (node.is_element() && node.attribute("id") == "hand") { auto [start, end] = node.range(); ... }
//   }
//   for (std::size_t i = 0; i < doc.size();) {               // a walk that passes over <metadata>
//     Node node = doc.node(i);
//     if (node.is_element() && node.local_name() == "metadata") { i = node.subtree_end(); continue; }
//     ...; ++i;
//   }
//   std::optional<Node> group = doc.find_by_id("hand");      // first element with that un-prefixed id
//   for (Node child : group->children()) ...                 // direct children, all kinds
//   for (Node below : group->descendants()) ...              // everything below, document order
//
// Nodes are small handles (a pointer to the Document and an index), valid while
// that Document object lives and is not moved from; take them after the move.
// The texts they give (names, values, source) point into storage that moves
// with the Document, so those views stay valid across a move. Every walk here
// is iterative, so documents nested 100,000 levels deep are fine.
//
// What is refused (the error names the line and column): malformed XML, input
// that is not UTF-8 (a UTF-16 or UTF-32 byte order mark, NUL bytes, invalid
// UTF-8 sequences), entity expansions beyond expat's amplification limit,
// entities nested in one another's texts more than 64 deep or containing
// themselves (expat would expand them by recursion until the stack runs out),
// and elements, comments or processing instructions that come from an entity's
// replacement text (their bytes are not in the source, so no splice on them
// could be correct). Document type declarations, internal subsets included,
// are allowed; external entities are never loaded. Attribute defaults that a
// document type declares are not attributes here: they have no bytes in the
// source, and only what is written in a start tag can be spliced.
//
// Memory that runs out while the text is read fails the parse: "out of memory at
// line {}, column {}" where it stopped (expat's own text for its own allocations),
// or "out of memory" alone when even that message cannot be made (and
// parse_svg_document's error is then the reader's message without its words in
// front). No exception comes out of either parse for lack of memory.
//
// Namespace: quillmere_core::svg::xml; CMake target quillmere_svg_xml.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere_core::svg::xml {

enum class NodeKind { Document, Element, Text, Comment, ProcessingInstruction };

// Half-open byte range [start, end) of the source text.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
  friend auto operator<=>(const ByteRange&, const ByteRange&) = default;
};

struct Attribute {
  std::string_view namespace_uri;  // empty for an un-prefixed attribute
  std::string_view prefix;         // as written, empty when un-prefixed
  std::string_view local_name;
  std::string_view value;  // decoded: references expanded, white space normalised as XML says
  ByteRange range;         // first byte of the name to the closing quote, inclusive of it
  ByteRange value_range;   // the raw value text between the quotes
};

class Document;

class Node {
 public:
  class ChildRange;
  class IndexRange;

  NodeKind kind() const;
  bool is_element() const { return kind() == NodeKind::Element; }

  // Element: its local name, namespace URI and prefix as written (empty without one).
  // Processing instruction: local_name() is the target. Others: empty.
  std::string_view local_name() const;
  std::string_view namespace_uri() const;
  std::string_view prefix() const;

  // Element: from its '<' to the end of its end tag or self-closing tag.
  // Text: the raw bytes of the character data (references and CDATA as written).
  // Comment, processing instruction: the whole markup. Document: the whole text.
  ByteRange range() const;
  std::string_view source_text() const;  // the bytes of range()

  // Text: decoded character data. Comment: the text between "<!--" and "-->".
  // Processing instruction: its data. Others: empty.
  std::string_view text() const;

  // Attributes as written in the start tag, in source order, without the xmlns
  // declarations (expat consumes those for namespaces).
  std::span<const Attribute> attributes() const;
  // The attribute without a namespace prefix whose local name is `name`.
  const Attribute* find_attribute(std::string_view name) const;
  // The attribute in namespace `namespace_uri` (any prefix) whose local name is `name`.
  const Attribute* find_attribute(std::string_view namespace_uri, std::string_view name) const;
  // The decoded value of the un-prefixed attribute `name`.
  std::optional<std::string_view> attribute(std::string_view name) const;

  std::optional<Node> parent() const;
  std::optional<Node> first_child() const;
  std::optional<Node> next_sibling() const;
  ChildRange children() const;     // direct children of every kind, in order
  IndexRange descendants() const;  // everything below this node, document order
  IndexRange self_and_descendants() const;

  // True when an ancestor element (not this node itself) has this local name.
  // It walks the ancestors, so a walk over a whole document that asks it of
  // every node costs nodes x depth; such walks pass over subtrees with
  // subtree_end() instead.
  bool is_inside(std::string_view ancestor_local_name) const;
  // True when `other` lies below this node.
  bool is_ancestor_of(Node other) const;

  std::size_t index() const { return index_; }  // position in document order
  // One past the index of the last node below this one: a walk over the
  // document's indices jumps here to pass over this node's subtree.
  std::size_t subtree_end() const;
  const Document& document() const { return *document_; }
  friend bool operator==(const Node& a, const Node& b) { return a.document_ == b.document_ && a.index_ == b.index_; }

 private:
  friend class Document;
  Node(const Document* document, std::size_t index) : document_(document), index_(index) {}
  const Document* document_;
  std::size_t index_;
};

// Iterates nodes whose indices run consecutively (document order).
class Node::IndexRange {
 public:
  class iterator {
   public:
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const Document* d, std::size_t i) : document_(d), index_(i) {}
    Node operator*() const { return Node(document_, index_); }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    iterator operator++(int) {
      auto old = *this;
      ++index_;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }

   private:
    const Document* document_ = nullptr;
    std::size_t index_ = 0;
  };
  IndexRange(const Document* d, std::size_t begin, std::size_t end) : document_(d), begin_(begin), end_(end) {}
  iterator begin() const { return {document_, begin_}; }
  iterator end() const { return {document_, end_}; }
  std::size_t size() const { return end_ - begin_; }
  bool empty() const { return begin_ == end_; }

 private:
  const Document* document_;
  std::size_t begin_, end_;
};

// Iterates the direct children of a node along their sibling links.
class Node::ChildRange {
 public:
  class iterator {
   public:
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const Document* d, std::size_t i) : document_(d), index_(i) {}
    Node operator*() const { return Node(document_, index_); }
    iterator& operator++();
    iterator operator++(int) {
      auto old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }

   private:
    const Document* document_ = nullptr;
    std::size_t index_ = 0;
  };
  ChildRange(const Document* d, std::size_t first) : document_(d), first_(first) {}
  iterator begin() const { return {document_, first_}; }
  iterator end() const;

 private:
  const Document* document_;
  std::size_t first_;
};

class Document {
 public:
  static constexpr std::uint32_t none = UINT32_MAX;

  struct NodeData {
    NodeKind kind = NodeKind::Document;
    std::uint32_t parent = none;
    std::uint32_t first_child = none;
    std::uint32_t last_child = none;
    std::uint32_t next_sibling = none;
    std::uint32_t subtree_end = 0;  // one past the last descendant's index
    std::uint32_t first_attribute = 0;
    std::uint32_t attribute_count = 0;
    ByteRange range;
    std::string_view local_name, namespace_uri, prefix, text;
  };

  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document();

  // The parse with the reader's own message on failure ("mismatched tag at line 3, column 5").
  static std::expected<Document, std::string> parse(std::string_view text);

  // The message of a parse that ran out of memory, before its line and column.
  static constexpr std::string_view out_of_memory_text = "out of memory";

  Node document_node() const { return Node(this, 0); }
  std::optional<Node> root_element() const;
  std::size_t size() const { return nodes_.size(); }
  Node node(std::size_t index) const { return Node(this, index); }
  Node::IndexRange nodes() const { return {this, 0, nodes_.size()}; }
  // The first element in document order whose un-prefixed `id` equals `id` byte for byte.
  std::optional<Node> find_by_id(std::string_view id) const;
  // The source text the document was read from (its own copy).
  std::string_view source() const { return {source_.get(), source_size_}; }

  const NodeData& data(std::size_t index) const { return nodes_[index]; }

 private:
  friend class Node;
  friend class DocumentBuilder;
  Document() = default;

  std::unique_ptr<char[]> source_;
  std::size_t source_size_ = 0;
  std::vector<NodeData> nodes_;
  std::vector<Attribute> attributes_;
  // Decoded texts that differ from their source bytes live here; the string_views
  // above point either into source_ or into these blocks, both stable under moves.
  std::vector<std::unique_ptr<char[]>> text_blocks_;
};

// Parse for face SVG callers: the error reads "Failed to parse SVG: {}" with the
// reader's message, line and column.
std::expected<Document, std::string> parse_svg_document(std::string_view text);

// Whether an error of either parse says that memory ran out (rather than that
// the text is not XML).
bool is_out_of_memory_error(std::string_view parse_error);

}  // namespace quillmere_core::svg::xml
