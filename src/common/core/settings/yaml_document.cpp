/*
 * Turns YAML text into an owned tree of nodes and back, on top of libyaml's event interface.
 * ParseYaml runs a Parser, which pulls one event at a time, keeps the containers still being
 * filled on a stack and hands a node to its parent once it is complete. Aliases become copies
 * under a node budget, so no two parents share a child. EmitYaml walks a tree recursively with an
 * Emitter, which sends the matching events to libyaml and collects the bytes in a string. Tags and
 * styles travel with the nodes, so quoting and flow layout can be written again as they were read.
 */
#include "common/core/settings/yaml_document.h"

#include <yaml.h>

#include <map>

namespace common {

namespace {

// Aliases are expanded into copies; this caps what a small text may grow into.
constexpr std::size_t kMaxAliasNodes = 100000;

// Counts the node itself, its items and both sides of its pairs: [a, b] is 3 and {k: [a, b]} is 5.
std::size_t CountNodes(const YamlNode& node) {
  std::size_t count = 1;
  for (const auto& item : node.items)
    count += CountNodes(*item);
  for (const auto& pair : node.pairs)
    count += CountNodes(*pair.key) + CountNodes(*pair.value);
  return count;
}

// libyaml passes null for a tag or anchor that was not written; it becomes an empty string, which
// the rest of the code reads as absent.
std::string Text(const yaml_char_t* text) {
  return text ? reinterpret_cast<const char*>(text) : "";
}

YamlStyle FromScalarStyle(yaml_scalar_style_t style) {
  switch (style) {
    case YAML_PLAIN_SCALAR_STYLE:
      return YamlStyle::kPlain;
    case YAML_SINGLE_QUOTED_SCALAR_STYLE:
      return YamlStyle::kSingleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
      return YamlStyle::kDoubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE:
      return YamlStyle::kLiteral;
    case YAML_FOLDED_SCALAR_STYLE:
      return YamlStyle::kFolded;
    default:
      return YamlStyle::kAny;
  }
}

// The result is a request, not a promise: libyaml falls back to quotes when a text cannot be
// written plain. The container styles have no scalar counterpart and leave the choice to libyaml.
yaml_scalar_style_t ToScalarStyle(YamlStyle style) {
  switch (style) {
    case YamlStyle::kPlain:
      return YAML_PLAIN_SCALAR_STYLE;
    case YamlStyle::kSingleQuoted:
      return YAML_SINGLE_QUOTED_SCALAR_STYLE;
    case YamlStyle::kDoubleQuoted:
      return YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    case YamlStyle::kLiteral:
      return YAML_LITERAL_SCALAR_STYLE;
    case YamlStyle::kFolded:
      return YAML_FOLDED_SCALAR_STYLE;
    default:
      return YAML_ANY_SCALAR_STYLE;
  }
}

class Parser {
 public:
  // libyaml keeps a pointer into the text and does not copy it, so the viewed characters must stay
  // alive until Run returns.
  explicit Parser(std::string_view text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Parser() { yaml_parser_delete(&parser_); }
  // A copy would share libyaml's internal buffers, and both destructors would free them.
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Consumes the event stream and moves the root out, so it can be called once per Parser.
  std::unique_ptr<YamlNode> Run() {
    int documents = 0;
    for (;;) {
      Event event(*this);
      const yaml_event_t& e = event.get();
      switch (e.type) {
        case YAML_STREAM_END_EVENT:
          // With no document in the stream nothing was ever attached, so root_ is still null here.
          return root_ ? std::move(root_) : YamlNode::Mapping();
        case YAML_DOCUMENT_START_EVENT:
          if (++documents > 1)
            throw YamlError("YAML text holds more than one document");
          break;
        case YAML_SCALAR_EVENT: {
          // The length is passed along because a double-quoted scalar may hold a NUL character, at
          // which a plain C string would end.
          auto node = YamlNode::Scalar(
              std::string(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length));
          node->tag = Text(e.data.scalar.tag);
          node->anchor = Text(e.data.scalar.anchor);
          node->style = FromScalarStyle(e.data.scalar.style);
          Attach(std::move(node));
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          const bool is_sequence = e.type == YAML_SEQUENCE_START_EVENT;
          // Counts the containers open around the new one: 512 nested levels pass and the 513th is
          // refused.
          if (open_.size() >= static_cast<std::size_t>(kMaxYamlDepth))
            throw YamlError("YAML text is nested too deeply");
          auto node = is_sequence ? YamlNode::Sequence() : YamlNode::Mapping();
          const yaml_char_t* tag = is_sequence ? e.data.sequence_start.tag : e.data.mapping_start.tag;
          const yaml_char_t* anchor =
              is_sequence ? e.data.sequence_start.anchor : e.data.mapping_start.anchor;
          const bool flow = is_sequence ? e.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE
                                        : e.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
          node->tag = Text(tag);
          node->anchor = Text(anchor);
          node->style = flow ? YamlStyle::kFlow : YamlStyle::kBlock;
          // The container stays on the stack, unknown to its parent, until its end event; its
          // children find it through open_.back().
          open_.push_back(Frame{std::move(node), nullptr});
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
          // The frame is popped before Attach, so that open_.back() is the parent and not the
          // finished container itself. libyaml reports an end event only after its matching start,
          // so the stack is not empty here.
          auto node = std::move(open_.back().node);
          open_.pop_back();
          Attach(std::move(node));
          break;
        }
        case YAML_ALIAS_EVENT: {
          const std::string name = Text(e.data.alias.anchor);
          const auto found = anchors_.find(name);
          if (found == anchors_.end())
            throw YamlError("YAML alias to an unknown anchor: " + name);
          // The budget runs over the whole text and is checked before copying. An anchored list of
          // 10 scalars costs 11 per alias, so 9090 aliases (99990 nodes) pass and the next one, at
          // 100001, throws.
          alias_nodes_ += CountNodes(*found->second);
          if (alias_nodes_ > kMaxAliasNodes)
            throw YamlError("YAML aliases expand too far");
          // The copy carries no anchor, so Attach leaves anchors_ pointing at the original node.
          Attach(found->second->Clone());
          break;
        }
        default:
          break;
      }
    }
  }

 private:
  struct Frame {
    std::unique_ptr<YamlNode> node;
    std::unique_ptr<YamlNode> pending_key;
  };

  // Owns one libyaml event for one turn of the loop and frees it even when the turn throws. Its
  // strings die with it, so whatever the tree needs must be copied before the turn ends.
  class Event {
   public:
    explicit Event(Parser& owner) {
      if (!yaml_parser_parse(&owner.parser_, &event_))
        owner.Fail();
    }
    ~Event() { yaml_event_delete(&event_); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    const yaml_event_t& get() const { return event_; }

   private:
    yaml_event_t event_{};
  };

  [[noreturn]] void Fail() const {
    std::string message = "YAML parse error: ";
    message += parser_.problem ? parser_.problem : "unknown problem";
    // libyaml counts lines and columns from 0, people count from 1.
    message += " at line " + std::to_string(parser_.problem_mark.line + 1) + ", column " +
               std::to_string(parser_.problem_mark.column + 1);
    if (parser_.context)
      message += std::string(" (") + parser_.context + ")";
    throw YamlError(message);
  }

  // Hands a finished node to its parent; anchors become known once their node is complete, so an
  // alias can never refer to one of its own ancestors.
  void Attach(std::unique_ptr<YamlNode> node) {
    // The raw pointer stays valid while the node moves between frames and parents, since only its
    // unique_ptr moves. A reused anchor name overwrites the entry, so an alias means the latest
    // node before it.
    if (!node->anchor.empty())
      anchors_[node->anchor] = node.get();
    if (open_.empty()) {
      root_ = std::move(node);
      return;
    }
    Frame& parent = open_.back();
    if (parent.node->kind == YamlKind::kSequence) {
      parent.node->items.push_back(std::move(node));
    } else if (!parent.pending_key) {
      // Children of a mapping arrive as key, value, key, value. For "a: 1" the node "a" waits here
      // and "1" completes the pair; moving the key out leaves null, so the next child is taken as
      // a key again.
      parent.pending_key = std::move(node);
    } else {
      parent.node->pairs.push_back(YamlPair{std::move(parent.pending_key), std::move(node)});
    }
  }

  yaml_parser_t parser_{};
  std::vector<Frame> open_;
  std::unique_ptr<YamlNode> root_;
  std::map<std::string, const YamlNode*> anchors_;
  std::size_t alias_nodes_ = 0;
};

class Emitter {
 public:
  Emitter() {
    yaml_emitter_initialize(&emitter_);
    // libyaml keeps the address of out_ for its callbacks, which is one more reason why an Emitter
    // must not be copied.
    yaml_emitter_set_output(&emitter_, &Emitter::Write, &out_);
    yaml_emitter_set_unicode(&emitter_, 1);
    // A negative width means no limit, so long scalars are not folded over several lines.
    yaml_emitter_set_width(&emitter_, -1);
    yaml_emitter_set_indent(&emitter_, 2);
  }
  ~Emitter() { yaml_emitter_delete(&emitter_); }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  std::string Run(const YamlNode& root) {
    yaml_event_t event;
    yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
    Emit(event);
    // An empty scalar alone writes no text at all, which would read back as an empty mapping; the
    // explicit document start keeps it a scalar.
    const bool empty_scalar = root.kind == YamlKind::kScalar && root.text.empty();
    yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, empty_scalar ? 0 : 1);
    Emit(event);
    Node(root);
    // An implicit end leaves out the "..." marker.
    yaml_document_end_event_initialize(&event, 1);
    Emit(event);
    yaml_stream_end_event_initialize(&event);
    Emit(event);
    // libyaml buffers both events and bytes; out_ is complete only once the stream end has been
    // emitted.
    return std::move(out_);
  }

 private:
  static int Write(void* data, unsigned char* buffer, size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    return 1;
  }

  // Null tells libyaml that there is no anchor or tag. The const_cast only satisfies its
  // signature: the event initializers copy the string.
  static yaml_char_t* Chars(const std::string& text) {
    return text.empty() ? nullptr : reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.c_str()));
  }

  // libyaml takes over the event and frees it, on failure too, so callers reuse the same variable
  // without deleting it.
  void Emit(yaml_event_t& event) {
    if (!yaml_emitter_emit(&emitter_, &event)) {
      throw YamlError(std::string("YAML write error: ") +
                      (emitter_.problem ? emitter_.problem : "unknown problem"));
    }
  }

  void Node(const YamlNode& node) {
    yaml_event_t event;
    // A node without a tag must be marked implicit, or libyaml refuses it; one with a tag gets it
    // written out, so "!!str 12" stays a string.
    const bool implicit = node.tag.empty();
    switch (node.kind) {
      case YamlKind::kScalar:
        if (!yaml_scalar_event_initialize(
                &event, Chars(node.anchor), Chars(node.tag),
                reinterpret_cast<yaml_char_t*>(const_cast<char*>(node.text.c_str())),
                static_cast<int>(node.text.size()), implicit, implicit, ToScalarStyle(node.style))) {
          throw YamlError("YAML write error: cannot build a scalar");
        }
        Emit(event);
        return;
      case YamlKind::kSequence:
        yaml_sequence_start_event_initialize(
            &event, Chars(node.anchor), Chars(node.tag), implicit,
            node.style == YamlStyle::kFlow ? YAML_FLOW_SEQUENCE_STYLE : YAML_BLOCK_SEQUENCE_STYLE);
        Emit(event);
        for (const auto& item : node.items)
          Node(*item);
        yaml_sequence_end_event_initialize(&event);
        Emit(event);
        return;
      case YamlKind::kMapping:
        yaml_mapping_start_event_initialize(
            &event, Chars(node.anchor), Chars(node.tag), implicit,
            node.style == YamlStyle::kFlow ? YAML_FLOW_MAPPING_STYLE : YAML_BLOCK_MAPPING_STYLE);
        Emit(event);
        for (const auto& pair : node.pairs) {
          Node(*pair.key);
          Node(*pair.value);
        }
        yaml_mapping_end_event_initialize(&event);
        Emit(event);
        return;
    }
  }

  yaml_emitter_t emitter_{};
  std::string out_;
};

}  // namespace

std::unique_ptr<YamlNode> YamlNode::Scalar(std::string text) {
  auto node = std::make_unique<YamlNode>(YamlKind::kScalar);
  node->text = std::move(text);
  return node;
}

std::unique_ptr<YamlNode> YamlNode::Clone() const {
  // kind is const and so has to be given at construction. The anchor is the one field left behind,
  // here and in the nested copies.
  auto copy = std::make_unique<YamlNode>(kind);
  copy->text = text;
  copy->tag = tag;
  copy->style = style;
  copy->items.reserve(items.size());
  for (const auto& item : items)
    copy->items.push_back(item->Clone());
  copy->pairs.reserve(pairs.size());
  for (const auto& pair : pairs)
    copy->pairs.push_back(YamlPair{pair.key->Clone(), pair.value->Clone()});
  return copy;
}

// The temporary Parser lives until the end of the statement; the returned nodes hold their own
// strings and do not refer to the text.
std::unique_ptr<YamlNode> ParseYaml(std::string_view text) {
  return Parser(text).Run();
}

std::string EmitYaml(const YamlNode& root) {
  return Emitter().Run(root);
}

}  // namespace common
