/*
 * Builds a read-only XML tree over its own copy of a source text, using expat, and records the
 * byte range each element, text run, comment and processing instruction occupies. DocumentBuilder
 * copies the text into the Document and makes node 0 the document node. expat's callbacks then
 * append nodes in document order to one flat vector, linking parent, first and last child and next
 * sibling by index, and each end tag sets its element's subtree_end. Attribute byte ranges come
 * from lexing the start tag again, checked name by name against expat's names. Decoded texts that
 * differ from their source bytes are copied into blocks the Document owns. Node is a handle that
 * reads these arrays, and every failure becomes an expected error with a line and column.
 */
#include "core/src/svg/xml/document.hpp"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>

#include <fmt/format.h>

#include "core/src/svg/xml/start_tag_lexer.hpp"

namespace quillmere_core::svg::xml {

// ---- Node ---------------------------------------------------------------

NodeKind Node::kind() const { return document_->nodes_[index_].kind; }
std::string_view Node::local_name() const { return document_->nodes_[index_].local_name; }
std::string_view Node::namespace_uri() const { return document_->nodes_[index_].namespace_uri; }
std::string_view Node::prefix() const { return document_->nodes_[index_].prefix; }
ByteRange Node::range() const { return document_->nodes_[index_].range; }
std::string_view Node::text() const { return document_->nodes_[index_].text; }

// The view points into the Document's own copy of the text, so it lives as long as that storage.
std::string_view Node::source_text() const {
  const ByteRange r = range();
  return document_->source().substr(r.start, r.end - r.start);
}

std::span<const Attribute> Node::attributes() const {
  const auto& d = document_->nodes_[index_];
  // An element's attributes sit next to one another in the shared attributes_ vector, starting at
  // first_attribute. Other nodes have a count of 0 and so get an empty span.
  return std::span<const Attribute>(document_->attributes_).subspan(d.first_attribute, d.attribute_count);
}

const Attribute* Node::find_attribute(std::string_view name) const {
  for (const Attribute& a : attributes()) {
    // Only un-prefixed attributes match: find_attribute("href") does not find "xlink:href".
    if (a.prefix.empty() && a.local_name == name) return &a;
  }
  return nullptr;
}

const Attribute* Node::find_attribute(std::string_view namespace_uri, std::string_view name) const {
  for (const Attribute& a : attributes()) {
    // Matches by namespace URI, not by the prefix written, so any prefix bound to that URI is
    // found.
    if (!a.prefix.empty() && a.namespace_uri == namespace_uri && a.local_name == name) return &a;
  }
  return nullptr;
}

std::optional<std::string_view> Node::attribute(std::string_view name) const {
  if (const Attribute* a = find_attribute(name)) return a->value;
  return std::nullopt;
}

std::optional<Node> Node::parent() const {
  const auto p = document_->nodes_[index_].parent;
  if (p == Document::none) return std::nullopt;
  return Node(document_, p);
}

std::optional<Node> Node::first_child() const {
  const auto c = document_->nodes_[index_].first_child;
  if (c == Document::none) return std::nullopt;
  return Node(document_, c);
}

std::optional<Node> Node::next_sibling() const {
  const auto s = document_->nodes_[index_].next_sibling;
  if (s == Document::none) return std::nullopt;
  return Node(document_, s);
}

Node::ChildRange Node::children() const {
  const auto c = document_->nodes_[index_].first_child;
  // SIZE_MAX marks the end, because none is a 32-bit value while the iterator holds a size_t;
  // end() uses the same marker.
  return ChildRange(document_, c == Document::none ? SIZE_MAX : c);
}

Node::ChildRange::iterator& Node::ChildRange::iterator::operator++() {
  const auto s = document_->data(index_).next_sibling;
  // A missing sibling maps to the same SIZE_MAX end marker.
  index_ = s == Document::none ? SIZE_MAX : s;
  return *this;
}

Node::ChildRange::iterator Node::ChildRange::end() const { return {document_, SIZE_MAX}; }

std::size_t Node::subtree_end() const { return document_->nodes_[index_].subtree_end; }

// Nodes are in document order and subtree_end is one past the last descendant, so the descendants
// are exactly the consecutive indices index_+1 up to subtree_end.
Node::IndexRange Node::descendants() const { return {document_, index_ + 1, document_->nodes_[index_].subtree_end}; }

Node::IndexRange Node::self_and_descendants() const {
  return {document_, index_, document_->nodes_[index_].subtree_end};
}

bool Node::is_inside(std::string_view ancestor_local_name) const {
  // Starts at the parent, so the node itself never counts; the cost grows with depth.
  for (auto p = document_->nodes_[index_].parent; p != Document::none; p = document_->nodes_[p].parent) {
    const auto& d = document_->nodes_[p];
    if (d.kind == NodeKind::Element && d.local_name == ancestor_local_name) return true;
  }
  return false;
}

bool Node::is_ancestor_of(Node other) const {
  // Tests whether the index lies inside the subtree's interval instead of walking parents. The
  // strict ">" means a node is not its own ancestor.
  return other.document_ == document_ && other.index_ > index_ && other.index_ < document_->nodes_[index_].subtree_end;
}

// ---- Document -----------------------------------------------------------

Document::~Document() = default;

std::optional<Node> Document::root_element() const {
  // The document node's children may include comments and processing instructions; the root is the
  // first child that is an element.
  for (Node child : document_node().children()) {
    if (child.is_element()) return child;
  }
  return std::nullopt;
}

std::optional<Node> Document::find_by_id(std::string_view id) const {
  // A linear scan over every node. Comparing an empty optional with the id gives false, so
  // elements without an id never match.
  for (Node n : nodes()) {
    if (n.is_element() && n.attribute("id") == id) return n;
  }
  return std::nullopt;
}

// ---- Building the document from expat's events ----------------------------

namespace {

// Given to XML_ParserCreateNS. Because 0xFF cannot occur in UTF-8, splitting at it is unambiguous.
constexpr char namespace_separator = '\xFF';  // never a byte of UTF-8 text

struct QualifiedName {
  std::string_view namespace_uri, local_name, prefix;
};

// expat's triplet form: "uri<sep>local<sep>prefix", "uri<sep>local" or "local".
QualifiedName split_expat_name(std::string_view name) {
  const auto first = name.find(namespace_separator);
  // With no separator the name is in no namespace.
  if (first == std::string_view::npos) return {{}, name, {}};
  QualifiedName q;
  q.namespace_uri = name.substr(0, first);
  const auto rest = name.substr(first + 1);
  const auto second = rest.find(namespace_separator);
  // Two parts mean a namespace without a prefix, as from a default namespace declaration.
  if (second == std::string_view::npos) {
    q.local_name = rest;
  } else {
    q.local_name = rest.substr(0, second);
    q.prefix = rest.substr(second + 1);
  }
  return q;
}

// Checks the name as written against prefix:local. For example, "xlink:href" against the prefix
// "xlink" and the local name "href": the sizes match (10 = 5 + 1 + 4), it starts with "xlink", ':'
// is at 5 and it ends with "href".
bool same_name(std::string_view written, const QualifiedName& q) {
  if (q.prefix.empty()) return written == q.local_name;
  return written.size() == q.prefix.size() + 1 + q.local_name.size() && written.starts_with(q.prefix) &&
         written[q.prefix.size()] == ':' && written.ends_with(q.local_name);
}

}  // namespace

class DocumentBuilder {
 public:
  // The copy ends with a NUL, and source_ views it, so every range and kept view refers to storage
  // the Document owns. open_ starts with node 0 so that top-level nodes attach to the document
  // node.
  explicit DocumentBuilder(std::string_view text) {
    doc_.source_size_ = text.size();
    doc_.source_ = std::make_unique_for_overwrite<char[]>(text.size() + 1);
    std::memcpy(doc_.source_.get(), text.data(), text.size());
    doc_.source_[text.size()] = '\0';
    source_ = doc_.source();
    Document::NodeData root;
    root.kind = NodeKind::Document;
    root.range = {0, text.size()};
    doc_.nodes_.push_back(root);
    open_.push_back({0, 0});
  }

  std::expected<Document, std::string> run();

 private:
  // The start tag length gives the end of a self-closing element, which has no end tag bytes of
  // its own.
  struct OpenElement {
    std::uint32_t node;
    std::size_t start_tag_length;
  };

  // expat is C: no exception may pass through it. A handler that runs out of
  // memory stops the parse, which then fails with "out of memory" where it
  // stopped, as for an allocation of expat's own that fails.
  template <class Handle>
  static void guarded(void* self, Handle&& handle) {
    // Once memory has run out, later handler calls return at once without touching the builder.
    auto* builder = static_cast<DocumentBuilder*>(self);
    if (builder->out_of_memory_) return;
    try {
      handle(*builder);
    } catch (const std::bad_alloc&) {
      builder->stop_out_of_memory();
    }
  }

  static void XMLCALL on_start(void* self, const XML_Char* name, const XML_Char** atts) {
    guarded(self, [&](DocumentBuilder& b) { b.start_element(name, atts); });
  }
  static void XMLCALL on_end(void* self, const XML_Char*) {
    guarded(self, [](DocumentBuilder& b) { b.end_element(); });
  }
  static void XMLCALL on_text(void* self, const XML_Char* s, int len) {
    guarded(self, [&](DocumentBuilder& b) {
      b.pending_text_.append(s, static_cast<std::size_t>(len));
      b.has_pending_text_ = true;
    });
  }
  static void XMLCALL on_comment(void* self, const XML_Char* data) {
    guarded(self, [&](DocumentBuilder& b) { b.markup(NodeKind::Comment, {}, data); });
  }
  static void XMLCALL on_pi(void* self, const XML_Char* target, const XML_Char* data) {
    guarded(self, [&](DocumentBuilder& b) { b.markup(NodeKind::ProcessingInstruction, target, data); });
  }
  static void XMLCALL on_doctype_start(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // Not guarded, since it only sets a flag and allocates nothing.
    static_cast<DocumentBuilder*>(self)->in_doctype_ = true;
  }
  static void XMLCALL on_doctype_end(void* self) {
    guarded(self, [](DocumentBuilder& b) {
      b.in_doctype_ = false;
      // The nesting check runs when the document type declaration ends, after every entity
      // declaration has been seen and before the body can refer to them.
      b.check_entity_nesting();
    });
  }
  static void XMLCALL on_entity_decl(void* self, const XML_Char* name, int is_parameter_entity, const XML_Char* value,
                                     int value_length, const XML_Char*, const XML_Char*, const XML_Char*,
                                     const XML_Char*) {
    // Parameter entities and entities without an internal value are not recorded.
    if (is_parameter_entity || value == nullptr) return;  // only internal general entities are ever expanded
    guarded(self, [&](DocumentBuilder& b) {
      // try_emplace keeps the first declaration of a name; a later declaration with the same name
      // is ignored.
      b.entity_values_.try_emplace(name, std::string_view(value, static_cast<std::size_t>(value_length)));
    });
  }

  // Allocates nothing: the message is made once the parse has returned.
  void stop_out_of_memory() {
    out_of_memory_ = true;
    // The position is taken now, while the parser still points at the failure; the message is
    // formatted in run().
    out_of_memory_line_ = XML_GetCurrentLineNumber(parser_);
    out_of_memory_column_ = XML_GetCurrentColumnNumber(parser_);
    XML_StopParser(parser_, XML_FALSE);
  }

  // expat expands an entity that stands inside another entity's text by
  // recursion, so a long chain of such entities (or a loop of them, which it
  // only notices after going round) runs it out of stack. Drawings nest
  // entities a level or two; the document type is refused, before any
  // expansion, when they nest deeper than this or contain themselves.
  static constexpr std::size_t max_entity_depth = 64;

  // The general entities a replacement text refers to (character references
  // and the five predefined entities expand without nesting).
  static std::vector<std::string_view> entity_references(std::string_view text) {
    std::vector<std::string_view> names;
    // Each '&' is examined in turn. "&#" character references are skipped, and an '&' with no
    // later ';' ends the scan. For example, "&a;&#38;&lt;&b;" gives "a" and "b".
    for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
      if (at + 1 < text.size() && text[at + 1] == '#') continue;
      const std::size_t end = text.find(';', at + 1);
      if (end == std::string_view::npos) break;
      const std::string_view name = text.substr(at + 1, end - at - 1);
      if (name != "lt" && name != "gt" && name != "amp" && name != "apos" && name != "quot") names.push_back(name);
    }
    return names;
  }

  // A depth-first walk with an explicit stack of Walk frames instead of recursion. An entity is
  // Open while it is on the stack and Done, with its depth, afterwards; meeting an Open entity
  // again means a cycle. Depth is one more than the deepest referenced entity: if a uses b, b uses
  // c and c uses none, then c is 1, b is 2 and a is 3.
  void check_entity_nesting() {
    enum class State : std::uint8_t { Open, Done };
    struct Walk {
      std::string_view name;
      std::vector<std::string_view> references;
      std::size_t next = 0;
      std::size_t depth = 1;  // levels of expansion this entity starts, itself included
    };
    std::unordered_map<std::string_view, std::pair<State, std::size_t>> seen;  // state and depth
    std::vector<Walk> walks;  // the entities being looked into, outermost first
    for (const auto& [first_name, first_value] : entity_values_) {
      // An entity already finished inside an earlier walk is skipped, so each entity is walked
      // once.
      if (seen.contains(first_name)) continue;
      seen.emplace(first_name, std::pair{State::Open, std::size_t{0}});
      walks.push_back({first_name, entity_references(first_value)});
      while (!walks.empty()) {
        // More than 64 frames on the stack means the chain is too deep; the message names the
        // outermost entity.
        if (walks.size() > max_entity_depth) {
          fail(fmt::format("entity &{}; nests other entities more than {} deep", walks.front().name, max_entity_depth));
          return;
        }
        Walk& walk = walks.back();
        if (walk.next < walk.references.size()) {
          // next is advanced before any push_back, because the push_back may reallocate walks and
          // leave `walk` dangling.
          const std::string_view reference = walk.references[walk.next++];
          const auto declared = entity_values_.find(reference);
          if (declared == entity_values_.end()) continue;  // expat decides what an unknown name means
          const auto known = seen.find(declared->first);
          if (known == seen.end()) {
            seen.emplace(declared->first, std::pair{State::Open, std::size_t{0}});
            walks.push_back({declared->first, entity_references(declared->second)});  // `walk` is not used after this
          } else if (known->second.first == State::Open) {
            fail(fmt::format("entity &{}; contains itself through other entities", known->first));
            return;
          } else if (walks.size() + known->second.second > max_entity_depth) {
            fail(fmt::format("entity &{}; nests other entities more than {} deep", walks.front().name,
                             max_entity_depth));
            return;
          } else {
            // The reference fits, so this frame is at least one level deeper than the entity it
            // refers to.
            walk.depth = std::max(walk.depth, known->second.second + 1);
          }
          continue;
        }
        // The frame is moved out before pop_back, because `walk` refers into the vector.
        const Walk done = std::move(walk);
        walks.pop_back();
        seen[done.name] = {State::Done, done.depth};
        // The finished entity raises its parent frame's depth.
        if (!walks.empty()) walks.back().depth = std::max(walks.back().depth, done.depth + 1);
      }
    }
  }

  void fail(std::string message) {
    // The first failure wins and later ones are ignored. One is added to the column because expat
    // counts columns from 0.
    if (!failure_.empty()) return;
    failure_ = fmt::format("{} at line {}, column {}", message, XML_GetCurrentLineNumber(parser_),
                           XML_GetCurrentColumnNumber(parser_) + 1);
    XML_StopParser(parser_, XML_FALSE);
  }

  // Where the current markup event sits in the source. Markup from an entity's
  // replacement text has no bytes of its own: expat then reports the position
  // of the outermost entity reference, so the bytes there do not open with the
  // markup's own characters. Such an event fails the parse.
  template <class Describe>
  bool event_bytes(ByteRange& out, std::string_view opening, Describe&& what) {
    const XML_Index index = XML_GetCurrentByteIndex(parser_);
    const int count = XML_GetCurrentByteCount(parser_);
    // An event is accepted only if expat gives a positive byte count that lies inside the source
    // and the bytes there start with the expected opening, such as "<" or "</". Anything else came
    // from an entity's replacement text.
    if (count <= 0 || index < 0 || static_cast<std::size_t>(index) + static_cast<std::size_t>(count) > source_.size() ||
        source_.substr(static_cast<std::size_t>(index), opening.size()) != opening) {
      fail(fmt::format("{} comes from the replacement text of an entity, which cannot be edited in place", what()));
      return false;
    }
    out = {static_cast<std::size_t>(index), static_cast<std::size_t>(index) + static_cast<std::size_t>(count)};
    return true;
  }

  std::uint32_t add_node(Document::NodeData data) {
    // none (UINT32_MAX) is kept free to mean "no node", and every index must fit in 32 bits.
    if (doc_.nodes_.size() >= Document::none - 1) {
      fail("too many nodes");
      return Document::none;
    }
    const auto index = static_cast<std::uint32_t>(doc_.nodes_.size());
    // A new node attaches to the innermost open element, or to the document node at top level.
    const std::uint32_t parent = open_.back().node;
    data.parent = parent;
    auto& p = doc_.nodes_[parent];
    // last_child lets a child be appended without walking the sibling chain.
    if (p.last_child == Document::none) {
      p.first_child = index;
    } else {
      doc_.nodes_[p.last_child].next_sibling = index;
    }
    p.last_child = index;
    // Starts as index + 1, which means no descendants; end_element overwrites it for elements.
    data.subtree_end = index + 1;
    doc_.nodes_.push_back(data);
    return index;
  }

  // A decoded text: a view of the source when it equals the bytes there, else a stored copy.
  std::string_view keep(std::string_view decoded, ByteRange raw) {
    const auto source_bytes = source_.substr(raw.start, raw.end - raw.start);
    if (source_bytes == decoded) return source_bytes;
    return store(decoded);
  }

  std::string_view store(std::string_view s) {
    // An empty text needs no block and gets an empty view.
    if (s.empty()) return {};
    constexpr std::size_t block_size = 64 * 1024;
    // A text over a quarter of the block size (16 KiB) gets its own exact-size block, so it does
    // not waste the rest of a shared block; smaller texts are packed together.
    if (s.size() > block_size / 4) {
      auto block = std::make_unique_for_overwrite<char[]>(s.size());
      std::memcpy(block.get(), s.data(), s.size());
      std::string_view view(block.get(), s.size());
      doc_.text_blocks_.push_back(std::move(block));
      return view;
    }
    // A new block starts when there is none yet or the text would not fit; the unused end of the
    // old block is left empty.
    if (current_block_ == nullptr || block_used_ + s.size() > block_size) {
      auto block = std::make_unique_for_overwrite<char[]>(block_size);
      current_block_ = block.get();
      block_used_ = 0;
      doc_.text_blocks_.push_back(std::move(block));
    }
    char* at = current_block_ + block_used_;
    std::memcpy(at, s.data(), s.size());
    block_used_ += s.size();
    return {at, s.size()};
  }

  std::string_view namespace_view(std::string_view uri) {
    if (uri.empty()) return {};
    // Equal URIs share one stored copy, found by a linear search.
    for (std::string_view known : namespaces_) {
      if (known == uri) return known;
    }
    namespaces_.push_back(store(uri));
    return namespaces_.back();
  }

  // Character data arriving over several callbacks gathers in pending_text_ and becomes one text
  // node when the next markup begins. Its raw range runs from text_start_ to the markup. With no
  // pending text, text_start_ simply moves to the markup.
  void flush_text(std::size_t markup_start) {
    if (!has_pending_text_) {
      text_start_ = markup_start;
      return;
    }
    has_pending_text_ = false;
    const ByteRange raw{std::min(text_start_, markup_start), markup_start};
    // Pending text that is empty adds no node but is still cleared.
    if (!pending_text_.empty()) {
      Document::NodeData d;
      d.kind = NodeKind::Text;
      d.range = raw;
      d.text = keep(pending_text_, raw);
      add_node(d);
    }
    pending_text_.clear();
  }

  void start_element(const XML_Char* name, const XML_Char** atts) {
    if (!failure_.empty()) return;
    ByteRange tag;
    const QualifiedName q = split_expat_name(name);
    if (!event_bytes(tag, "<", [&] { return fmt::format("element <{}>", q.local_name); })) return;
    // Text before the element is flushed first, so it takes the lower index and document order
    // holds.
    flush_text(tag.start);
    // The start tag is lexed again from the source to get each attribute's byte ranges, since
    // expat gives only decoded names and values. The lexed name must match expat's name.
    if (!lex_start_tag(source_.substr(tag.start, tag.end - tag.start), tag.start, lexed_) ||
        !same_name(lexed_.qualified_name, q)) {
      fail("start tag could not be located in the source");
      return;
    }
    // The specified count covers name and value slots, hence the halving, and leaves out defaulted
    // attributes. The counts must match so that expat's attribute i pairs with lexed attribute i.
    const auto specified = static_cast<std::size_t>(XML_GetSpecifiedAttributeCount(parser_)) / 2;
    if (specified != lexed_.attributes.size()) {
      fail("attributes could not be located in the source");
      return;
    }
    Document::NodeData d;
    d.kind = NodeKind::Element;
    d.range = tag;
    // The local name is the suffix and the prefix the leading part of the qualified name as lexed,
    // so both point into storage the Document owns.
    d.local_name = lexed_.qualified_name.substr(lexed_.qualified_name.size() - q.local_name.size());
    d.prefix = lexed_.qualified_name.substr(0, q.prefix.size());
    d.namespace_uri = namespace_view(q.namespace_uri);
    d.first_attribute = static_cast<std::uint32_t>(doc_.attributes_.size());
    d.attribute_count = static_cast<std::uint32_t>(specified);
    for (std::size_t i = 0; i < specified; ++i) {
      const QualifiedName aq = split_expat_name(atts[2 * i]);
      const LexedAttribute& la = lexed_.attributes[i];
      if (!same_name(la.qualified_name, aq)) {
        fail("attributes could not be located in the source");
        return;
      }
      Attribute a;
      a.namespace_uri = namespace_view(aq.namespace_uri);
      a.prefix = la.qualified_name.substr(0, aq.prefix.size());
      a.local_name = la.qualified_name.substr(la.qualified_name.size() - aq.local_name.size());
      // expat's decoded value is kept as a view when it equals the raw text between the quotes.
      a.value = keep(atts[2 * i + 1], la.value_range);
      a.range = la.range;
      a.value_range = la.value_range;
      doc_.attributes_.push_back(a);
    }
    // The attributes are already pushed; when add_node fails, the parse has already been failed
    // and is stopped.
    const std::uint32_t index = add_node(d);
    if (index == Document::none) return;
    // The element becomes the innermost open element, and the next text starts right after its
    // start tag.
    open_.push_back({index, tag.end - tag.start});
    text_start_ = tag.end;
  }

  void end_element() {
    if (!failure_.empty()) return;
    const OpenElement open = open_.back();
    std::size_t end = 0;
    // A byte count of zero is taken to mean a self-closing tag.
    if (XML_GetCurrentByteCount(parser_) == 0) {
      // A self-closing tag: its end is the end of the start tag.
      end = doc_.nodes_[open.node].range.start + open.start_tag_length;
    } else {
      ByteRange tag;
      const auto what = [&] { return fmt::format("end tag of <{}>", doc_.nodes_[open.node].local_name); };
      if (!event_bytes(tag, "</", what)) return;
      flush_text(tag.start);  // may add a node, so `d` is taken only after it
      end = tag.end;
    }
    auto& d = doc_.nodes_[open.node];
    d.range.end = end;
    // Every node added since this element began lies below it: an element at index 3 with children
    // 4 and 5 gets 6.
    d.subtree_end = static_cast<std::uint32_t>(doc_.nodes_.size());
    open_.pop_back();
    text_start_ = d.range.end;
  }

  void markup(NodeKind kind, std::string_view target, std::string_view data) {
    // Comments and processing instructions inside the document type declaration do not become
    // nodes.
    if (!failure_.empty() || in_doctype_) return;
    ByteRange bytes;
    const bool comment = kind == NodeKind::Comment;
    const auto what = [comment] { return std::string_view(comment ? "a comment" : "a processing instruction"); };
    if (!event_bytes(bytes, comment ? "<!--" : "<?", what)) return;
    flush_text(bytes.start);
    Document::NodeData d;
    d.kind = kind;
    d.range = bytes;
    if (kind == NodeKind::Comment) {
      // The comment text is the bytes between "<!--" (4 bytes) and "-->" (3 bytes): "<!--x-->" at
      // 0..8 gives 4..5. It stays a view when it equals expat's data.
      d.text = keep(data, {bytes.start + 4, bytes.end - 3});
    } else {
      // The processing instruction's target and data are always copied, not kept as views of the
      // source.
      d.local_name = store(target);
      d.text = store(data);
    }
    add_node(d);
    text_start_ = bytes.end;
  }

  // doc_ is moved out by run() once the parse succeeds.
  Document doc_;
  std::string_view source_;
  XML_Parser parser_ = nullptr;
  // This is the stack of open elements, with the document node at the bottom.
  std::vector<OpenElement> open_;
  std::vector<std::string_view> namespaces_;
  LexedStartTag lexed_;
  std::string pending_text_;
  bool has_pending_text_ = false;
  // The byte where the next run of text begins: the end of the last markup.
  std::size_t text_start_ = 0;
  bool in_doctype_ = false;
  // Internal general entities as the document type declares them: name to replacement text.
  std::map<std::string, std::string, std::less<>> entity_values_;
  std::string failure_;
  bool out_of_memory_ = false;
  XML_Size out_of_memory_line_ = 0;
  XML_Size out_of_memory_column_ = 0;
  // current_block_ and block_used_ track how much of the latest shared text block is filled.
  char* current_block_ = nullptr;
  std::size_t block_used_ = 0;
};

namespace {

// Byte order marks and NUL bytes mark text in another encoding (expat would
// otherwise guess UTF-16 from the first bytes). The face text format is UTF-8
// only, and we would rather say so than read something else.
std::optional<std::string> foreign_encoding(std::string_view text) {
  using namespace std::string_view_literals;
  // The UTF-32 marks are tested first because "\xFF\xFE\x00\x00" also starts with the UTF-16
  // little-endian mark.
  if (text.starts_with("\x00\x00\xFE\xFF"sv) || text.starts_with("\xFF\xFE\x00\x00"sv)) {
    return "the text is UTF-32, not UTF-8 at line 1, column 1";
  }
  if (text.starts_with("\xFE\xFF"sv) || text.starts_with("\xFF\xFE"sv)) {
    return "the text is UTF-16, not UTF-8 at line 1, column 1";
  }
  const auto nul = text.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  const auto before = text.substr(0, nul);
  const auto line_start = before.rfind('\n');
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t column = 1 + (line_start == std::string_view::npos ? nul : nul - line_start - 1);
  return fmt::format("the text holds a NUL byte, so it is not UTF-8 text at line {}, column {}", line, column);
}

}  // namespace

std::expected<Document, std::string> DocumentBuilder::run() {
  // This check runs before expat, so expat never guesses another encoding.
  if (auto foreign = foreign_encoding(source_)) return std::unexpected(*foreign);
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
      XML_ParserCreateNS("UTF-8", namespace_separator), &XML_ParserFree);
  if (!parser) return std::unexpected(std::string(Document::out_of_memory_text));
  parser_ = parser.get();
  // Triplet names carry the prefix, which split_expat_name and same_name need.
  XML_SetReturnNSTriplet(parser_, XML_TRUE);
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &on_start, &on_end);
  XML_SetCharacterDataHandler(parser_, &on_text);
  XML_SetCommentHandler(parser_, &on_comment);
  XML_SetProcessingInstructionHandler(parser_, &on_pi);
  XML_SetDoctypeDeclHandler(parser_, &on_doctype_start, &on_doctype_end);
  XML_SetEntityDeclHandler(parser_, &on_entity_decl);

  // expat takes lengths as int; feed longer texts in pieces.
  constexpr std::size_t piece = 1u << 30;
  std::size_t fed = 0;
  XML_Status status = XML_STATUS_OK;
  do {
    const std::size_t length = std::min(piece, source_.size() - fed);
    const bool last = fed + length == source_.size();
    status = XML_Parse(parser_, source_.data() + fed, static_cast<int>(length), last ? XML_TRUE : XML_FALSE);
    fed += length;
  } while (status == XML_STATUS_OK && fed < source_.size());
  // A parse stopped with XML_StopParser also returns an error status, so the builder's own reasons
  // are checked before expat's error code.
  if (out_of_memory_) {
    return std::unexpected(fmt::format("{} at line {}, column {}", Document::out_of_memory_text, out_of_memory_line_,
                                       out_of_memory_column_ + 1));
  }
  if (!failure_.empty()) return std::unexpected(failure_);
  if (status != XML_STATUS_OK) {
    return std::unexpected(fmt::format("{} at line {}, column {}", XML_ErrorString(XML_GetErrorCode(parser_)),
                                       XML_GetCurrentLineNumber(parser_), XML_GetCurrentColumnNumber(parser_) + 1));
  }
  // The document node's subtree_end is set last so that it covers every node.
  doc_.nodes_[0].subtree_end = static_cast<std::uint32_t>(doc_.nodes_.size());
  return std::move(doc_);
}

std::expected<Document, std::string> Document::parse(std::string_view text) {
  // This catches a bad_alloc from the constructor's copy or the document node.
  try {
    DocumentBuilder builder(text);
    return builder.run();
  } catch (const std::bad_alloc&) {
    // The copy of the text, the tree or the message could not be made. The text
    // is short enough that making it allocates nothing.
    return std::unexpected(std::string(out_of_memory_text));
  }
}

namespace {
constexpr std::string_view svg_parse_prefix = "Failed to parse SVG: ";
}  // namespace

std::expected<Document, std::string> parse_svg_document(std::string_view text) {
  auto parsed = Document::parse(text);
  if (!parsed) {
    try {
      // Adding the prefix allocates; if that fails, the message is returned without it.
      return std::unexpected(fmt::format("{}{}", svg_parse_prefix, parsed.error()));
    } catch (const std::bad_alloc&) {
      return std::unexpected(std::move(parsed.error()));  // the reader's message alone, moved
    }
  }
  return parsed;
}

bool is_out_of_memory_error(std::string_view parse_error) {
  if (parse_error.starts_with(svg_parse_prefix)) parse_error.remove_prefix(svg_parse_prefix.size());
  return parse_error.starts_with(Document::out_of_memory_text);
}

}  // namespace quillmere_core::svg::xml
