/*
 * Reads the archive's model text in stages, each of which can refuse it through the shared TagWhy.
 * TSceneParser turns tokens into a tree of TagSceneNode, with DEF and USE letting several groups
 * point at one node, and lists nodes in the order their text closed. Measure then bounds size,
 * shapes and depth over that shared graph, counting a shared node on every path that reaches it.
 * Only when those bounds hold does MakeNode build the library's nodes, children first. Walk and
 * the fill and cost steps then run over the built tree before the root is handed out with
 * reference count 0.
 */
#include "archive/SceneReader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <Inventor/SbMatrix.h>
#include <Inventor/SbName.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/fields/SoMFColor.h>
#include <Inventor/fields/SoMFFloat.h>
#include <Inventor/fields/SoMFInt32.h>
#include <Inventor/fields/SoMFVec2f.h>
#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/fields/SoSFBitMask.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFEnum.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/fields/SoSFMatrix.h>
#include <Inventor/fields/SoSFName.h>
#include <Inventor/fields/SoSFRotation.h>
#include <Inventor/fields/SoSFString.h>
#include <Inventor/fields/SoSFVec2f.h>
#include <Inventor/fields/SoSFVec3f.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoNode.h>

#include "archive/CostTable.h"
#include "archive/ModelCost.h"
#include "archive/SceneGrammar.h"
#include "archive/SceneTokens.h"

using namespace scene_text;

namespace {

// ---------------------------------------------------------------------------
// The tree read
// ---------------------------------------------------------------------------

class TSceneParser {
 public:
  TSceneParser(const uint8_t* p, size_t n, TagWhy& why) : m_Tokens(p, n, why), m_Why(why) {}

  // The one node the text holds, or null.
  TagSceneNode* Parse() {
    // Advance loads the first token; every parse method starts with m_Token holding the token it
    // must read and leaves it on the token after what it read.
    if (!m_Tokens.Header() || !Advance()) return nullptr;
    TagSceneNode* pRoot = nullptr;
    if (!ParseNode(1, pRoot)) return nullptr;
    // Only the end may follow the root node, so a second node at the top level is refused.
    if (m_Token.Type != ttEnd) {
      Fail("testo dopo il nodo del modello: " + Found());
      return nullptr;
    }
    return pRoot;
  }
  // Nodes in the order their text ended: children before the groups that hold them.
  const std::vector<TagSceneNode*>& Completed() const { return m_Completed; }

 private:
  bool Advance() { return m_Tokens.Next(m_Token); }
  // Punctuation tokens are one character, so the first character identifies them.
  bool IsPunct(char c) const { return m_Token.Type == ttPunct && m_Token.Text[0] == c; }
  bool IsWord(const char* p) const { return m_Token.Type == ttWord && m_Token.Text == p; }
  bool Fail(std::string rule) { return m_Why.Refuse(m_Tokens.At(), std::move(rule)); }
  std::string Found() const { return m_Token.Type == ttEnd ? "il testo finisce" : "trovato " + Shown(m_Token.Text); }

  // The root is read at depth 1; pOut is set to the node read, shared when it comes from USE.
  bool ParseNode(int nDepth, TagSceneNode*& pOut) {
    if (nDepth > KX_MAX_SCENE_NESTING)
      return Fail("annidamento oltre " + std::to_string(KX_MAX_SCENE_NESTING) + " livelli");
    if (m_Token.Type != ttWord) return Fail("atteso un nodo, " + Found());
    if (IsWord("USE")) {
      if (!Advance() || m_Token.Type != ttWord) return Fail("atteso un nome dopo USE, " + Found());
      // The library's reference runs to the next blank: "USE a}" names "a}".
      if (!m_Tokens.BlankNext()) return Fail("dopo il nome usato " + Shown(m_Token.Text) + " manca uno spazio");
      // Only names defined earlier in the text are found; a later DEF of the same name replaces
      // the entry, so USE takes the most recent one.
      auto it = m_Names.find(m_Token.Text);
      if (it == m_Names.end()) return Fail("nome non definito prima: " + Shown(m_Token.Text));
      // A node still open would hold itself.
      if (it->second->bOpen) return Fail("nodo usato dentro se stesso: " + Shown(m_Token.Text));
      // No new node is made: the holding group's Children will point at the node already read,
      // which is why Measure counts it once per path.
      pOut = it->second;
      return Advance();
    }
    std::string name;
    if (IsWord("DEF")) {
      if (!Advance() || m_Token.Type != ttWord) return Fail("atteso un nome dopo DEF, " + Found());
      // The library's name runs on over '#', ',' and brackets: "DEF a#b" names "a#b".
      if (!m_Tokens.BlankNext()) return Fail("dopo il nome " + Shown(m_Token.Text) + " manca uno spazio");
      name = m_Token.Text;
      if (!Advance() || m_Token.Type != ttWord) return Fail("atteso un nodo dopo DEF " + Shown(name) + ", " + Found());
    }
    const TagNodeRule* pRule = FindNodeRule(m_Token.Text);
    if (!pRule) return Fail("tipo di nodo non ammesso: " + Shown(m_Token.Text));
    // The count is checked before allocating, and USE adds nothing to m_Nodes, so the limit bounds
    // the nodes actually made.
    if (m_Nodes.size() >= size_t(KX_MAX_MODEL_NODES))
      return Fail("oltre " + std::to_string(KX_MAX_MODEL_NODES) + " nodi");
    // Taken while the type word is current, so a refusal of this node points at its type and not
    // at its brace.
    const size_t nAt = m_Tokens.At();
    if (!Advance() || !IsPunct('{')) return Fail(std::string("atteso '{' dopo ") + pRule->pType + ", " + Found());
    if (!Advance()) return false;
    m_Nodes.emplace_back(new TagSceneNode);
    TagSceneNode* pNode = m_Nodes.back().get();
    pOut = pNode;
    pNode->pRule = pRule;
    pNode->nAt = nAt;
    pNode->Name = name;
    // The name is registered as soon as '{' is read, before any field or child, so a USE inside it
    // finds it still open.
    if (!name.empty()) m_Names[name] = pNode;
    // A `fields` declaration may only come first, before any value.
    if (IsWord("fields") && !ParseDeclarations(*pRule)) return false;
    while (!IsPunct('}')) {
      if (m_Token.Type != ttWord)
        return Fail(std::string("atteso un campo") + (pRule->Group != gkNone ? " o un nodo" : "") + " in " + pRule->pType +
                    ", " + Found());
      // A word that names a field of this type is a field; any other word must start a child node
      // (its type, DEF or USE).
      const TagFieldRule* pField = FindFieldRule(*pRule, m_Token.Text);
      if (pField) {
        // Fields come before children.
        if (!pNode->Children.empty())
          return Fail(std::string("il campo ") + pField->pName + " viene dopo i nodi figli di " + pRule->pType);
        if (!Advance()) return false;
        TagFieldValue value;
        value.pRule = pField;
        if (!ParseValue(value)) return false;
        auto it = std::find_if(pNode->Fields.begin(), pNode->Fields.end(),
                               [pField](const TagFieldValue& f) { return f.pRule == pField; });
        // A field written twice keeps its first place in Fields but takes the later value.
        if (it != pNode->Fields.end()) *it = std::move(value);  // the last one written counts
        else pNode->Fields.push_back(std::move(value));
        continue;
      }
      if (pRule->Group == gkNone) return Fail(std::string(pRule->pType) + " non ha il campo " + Shown(m_Token.Text));
      TagSceneNode* pChild = nullptr;
      if (!ParseNode(nDepth + 1, pChild)) return false;
      pNode->Children.push_back(pChild);
    }
    // Appended only at the closing brace, so every child is in m_Completed before the group
    // holding it.
    pNode->bOpen = false;
    m_Completed.push_back(pNode);
    return Advance();
  }

  // The library writes `fields [ SFColor horizonColor, ... ]` before the
  // values of a node type it does not know: each must be a field of the type.
  bool ParseDeclarations(const TagNodeRule& rule) {
    if (!Advance() || !IsPunct('[')) return Fail("atteso '[' dopo fields, " + Found());
    if (!Advance()) return false;
    while (!IsPunct(']')) {
      if (m_Token.Type != ttWord) return Fail("atteso il tipo di un campo in fields, " + Found());
      const std::string type = m_Token.Text;
      if (!Advance() || m_Token.Type != ttWord) return Fail("atteso il nome di un campo in fields, " + Found());
      const TagFieldRule* pField = FindFieldRule(rule, m_Token.Text);
      if (!pField) return Fail(std::string(rule.pType) + " non ha il campo " + Shown(m_Token.Text));
      // The declared type must match the field's kind exactly, for example SFColor for a colour
      // field.
      if (type != kKinds[pField->Kind].pType)
        return Fail(std::string("il campo ") + pField->pName + " è " + kKinds[pField->Kind].pType + ", non " + Shown(type));
      if (!Advance()) return false;
      // Commas between declarations may be left out.
      if (IsPunct(',') && !Advance()) return false;
    }
    return Advance();
  }

  // Integer kinds go through ParseInt (decimal or 0x hex, within int32); others through
  // ParseFloat. The value must then lie in the rule's closed range, both ends allowed.
  bool ParseNumber(const TagFieldRule& rule, std::vector<double>& out) {
    double v = 0;
    if (m_Token.Type != ttNumber) return Fail(std::string("atteso un numero per ") + rule.pName + ", " + Found());
    const bool bInteger = kKinds[rule.Kind].bInteger;
    if (!(bInteger ? ParseInt(m_Token.Text, v) : ParseFloat(m_Token.Text, v)))
      return Fail(std::string(bInteger ? "intero" : "numero") + " non valido per " + rule.pName + ": " + Shown(m_Token.Text));
    if (!(v >= rule.dMin && v <= rule.dMax))
      return Fail(std::string(rule.pName) + " fuori da " + Number(rule.dMin) + " ... " + Number(rule.dMax) + ": " +
                  Shown(m_Token.Text));
    out.push_back(v);
    return Advance();
  }

  // nValues counts elements, not numbers: `[1 2 3, 4 5 6]` for a vector field gives nValues 2 and
  // six entries in Numbers.
  bool ParseOneValue(TagFieldValue& value) {
    const TagFieldRule& rule = *value.pRule;
    const TagKindInfo& kind = kKinds[rule.Kind];
    ++value.nValues;
    if (rule.Kind == fkString) {
      if (m_Token.Type != ttString) return Fail(std::string("attesa una stringa fra virgolette per ") + rule.pName + ", " + Found());
      value.Text = m_Token.Text;
      return Advance();
    }
    // A name is written as a word or in quotes; the library's word runs to
    // the next blank, as a name after DEF does.
    if (rule.Kind == fkName) {
      if (m_Token.Type != ttString && m_Token.Type != ttWord)
        return Fail(std::string("atteso un nome per ") + rule.pName + ", " + Found());
      if (m_Token.Type == ttWord && !m_Tokens.BlankNext()) return Fail("dopo il nome " + Shown(m_Token.Text) + " manca uno spazio");
      value.Text = m_Token.Text;
      return Advance();
    }
    if (rule.Kind == fkEnum || rule.Kind == fkBitMask) {
      auto known = [&rule](const std::string& w) {
        return std::any_of(rule.Words.begin(), rule.Words.end(), [&w](const char* p) { return w == p; });
      };
      auto unknown = [&]() {
        return Fail(std::string("valore non ammesso per ") + rule.pName + ": " +
                    (m_Token.Type == ttEnd ? "il testo finisce" : Shown(m_Token.Text)));
      };
      // A bit mask may be written `(A | B)`; each word is kept, and EnumValue later ORs their
      // values.
      if (rule.Kind == fkBitMask && IsPunct('(')) {
        do {
          if (!Advance() || m_Token.Type != ttWord || !known(m_Token.Text)) return unknown();
          value.Words.push_back(m_Token.Text);
          if (!Advance()) return false;
        } while (IsPunct('|'));
        if (!IsPunct(')')) return Fail(std::string("atteso ')' o '|' in ") + rule.pName + ", " + Found());
        return Advance();
      }
      if (m_Token.Type != ttWord || !known(m_Token.Text)) return unknown();
      value.Words.push_back(m_Token.Text);
      return Advance();
    }
    // Taken before the numbers so a rotation refusal points at its first number.
    const size_t nAt = m_Tokens.At();
    for (int i = 0; i < kind.nNumbers; ++i)
      if (!ParseNumber(rule, value.Numbers)) return false;
    // A rotation about no axis has no meaning.
    if (rule.Kind == fkRotation) {
      // The last four numbers are this rotation: the axis x, y, z, then the angle. Only the axis
      // is tested.
      const double* p = &value.Numbers[value.Numbers.size() - 4];
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) return m_Why.Refuse(nAt, std::string("rotazione senza asse in ") + rule.pName);
    }
    return true;
  }

  bool ParseValue(TagFieldValue& value) {
    // A multi-valued kind written without '[' takes one value; `[]` leaves nValues at 0.
    if (!kKinds[value.pRule->Kind].bMulti || !IsPunct('[')) return ParseOneValue(value);
    if (!Advance()) return false;
    while (!IsPunct(']')) {
      if (!ParseOneValue(value)) return false;
      if (IsPunct(',') && !Advance()) return false;
    }
    return Advance();
  }

  TTokenizer m_Tokens;
  TagWhy& m_Why;
  TagToken m_Token;
  // m_Nodes owns every node; m_Completed and m_Names only point into it.
  std::vector<std::unique_ptr<TagSceneNode>> m_Nodes;
  std::vector<TagSceneNode*> m_Completed;
  std::unordered_map<std::string, TagSceneNode*> m_Names;
};

// ---------------------------------------------------------------------------
// Making the library's nodes from the checked tree
// ---------------------------------------------------------------------------

bool EnumValue(const SoSFEnum* pField, const std::vector<std::string>& words, int& nValue) {
  // Each word must be one of the field's enum names; their values are ORed, so words naming 1 and
  // 4 give 5. Any unknown word fails the field.
  nValue = 0;
  for (const std::string& w : words) {
    bool bFound = false;
    for (int i = 0; i < pField->getNumEnums() && !bFound; ++i) {
      SbName name;
      const int v = pField->getEnum(i, name);
      if (w == name.getString()) {
        nValue |= v;
        bFound = true;
      }
    }
    if (!bFound) return false;
  }
  return true;
}

// The node must have the field, and it must be of exactly the kind's type. Values are unpacked
// from the flat Numbers list, two or three numbers per vector or colour.
bool SetField(SoField* pField, const TagFieldValue& v) {
  const TKind kind = v.pRule->Kind;
  if (!pField || !pField->isOfType(SoType::fromName(kKinds[kind].pType))) return false;
  const std::vector<double>& d = v.Numbers;
  const int n = v.nValues;
  auto f = [&d](size_t i) { return float(d[i]); };
  switch (kind) {
    case fkFloat: static_cast<SoSFFloat*>(pField)->setValue(f(0)); break;
    case fkInt32: static_cast<SoSFInt32*>(pField)->setValue(int32_t(d[0])); break;
    case fkEnum:
    case fkBitMask: {
      int nValue = 0;
      if (!EnumValue(static_cast<SoSFEnum*>(pField), v.Words, nValue)) return false;
      static_cast<SoSFEnum*>(pField)->setValue(nValue);
      break;
    }
    case fkVec2f: static_cast<SoSFVec2f*>(pField)->setValue(f(0), f(1)); break;
    case fkVec3f: static_cast<SoSFVec3f*>(pField)->setValue(f(0), f(1), f(2)); break;
    case fkColor: static_cast<SoSFColor*>(pField)->setValue(f(0), f(1), f(2)); break;
    case fkRotation: static_cast<SoSFRotation*>(pField)->setValue(SbVec3f(f(0), f(1), f(2)), f(3)); break;
    case fkMatrix:
      static_cast<SoSFMatrix*>(pField)->setValue(SbMatrix(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), f(8), f(9),
                                                          f(10), f(11), f(12), f(13), f(14), f(15)));
      break;
    case fkString: static_cast<SoSFString*>(pField)->setValue(v.Text.c_str()); break;
    case fkName: static_cast<SoSFName*>(pField)->setValue(SbName(v.Text.c_str())); break;
    case fkMFFloat: {
      std::vector<float> a(d.begin(), d.end());
      // setValues writes n values starting at index 0.
      static_cast<SoMFFloat*>(pField)->setValues(0, n, a.data());
      break;
    }
    case fkMFInt32: {
      std::vector<int32_t> a(d.begin(), d.end());
      static_cast<SoMFInt32*>(pField)->setValues(0, n, a.data());
      break;
    }
    case fkMFVec2f: {
      std::vector<SbVec2f> a(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) a[i].setValue(f(2 * i), f(2 * i + 1));
      static_cast<SoMFVec2f*>(pField)->setValues(0, n, a.data());
      break;
    }
    case fkMFVec3f:
    case fkMFColor: {
      std::vector<SbVec3f> a(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) a[i].setValue(f(3 * i), f(3 * i + 1), f(3 * i + 2));
      if (kind == fkMFVec3f) static_cast<SoMFVec3f*>(pField)->setValues(0, n, a.data());
      else static_cast<SoMFColor*>(pField)->setValues(0, n, reinterpret_cast<const SbColor*>(a.data()));
      break;
    }
  }
  if (kKinds[kind].bMulti) {
    // A list written empty is empty, not the default.
    static_cast<SoMField*>(pField)->setNum(n);
    pField->setDefault(FALSE);
  }
  return true;
}

// The library's node for one node read (its children made before it), referenced.
SoNode* MakeNode(const TagSceneNode& node) {
  const std::string type = node.pRule->pType;
  const SoType t = SoType::fromName(SbName(type.c_str()));
  if (t.isBad() || !t.canCreateInstance() || !t.isDerivedFrom(SoNode::getClassTypeId())) return nullptr;
  SoNode* pNode = static_cast<SoNode*>(t.createInstance());
  if (!pNode) return nullptr;
  pNode->ref();
  bool bOk = true;
  for (const TagFieldValue& v : node.Fields)
    bOk = bOk && SetField(pNode->getField(SbName(v.pRule->pName)), v);
  if (node.pRule->Group != gkNone) {
    // A node the table treats as a group must be a library group before children are added.
    bOk = bOk && pNode->isOfType(SoGroup::getClassTypeId());
    for (size_t i = 0; bOk && i < node.Children.size(); ++i) static_cast<SoGroup*>(pNode)->addChild(node.Children[i]->pBuilt);
  }
  if (!node.Name.empty()) pNode->setName(SbName(node.Name.c_str()));
  if (!bOk) {
    pNode->unref();
    return nullptr;
  }
  return pNode;
}

// ---------------------------------------------------------------------------
// Bounds on the graph, each shared part counted as often as it is drawn
// ---------------------------------------------------------------------------

const uint64_t kSizeCap = uint64_t(KX_MAX_MODEL_SIZE) + 1;
// Saturates at one past the size limit, so sums over deeply shared nodes cannot wrap: 1,000,000 +
// 5 gives 1,000,001, which is still refused. Both inputs are at most the cap, so a + b cannot
// overflow.
uint64_t CapAdd(uint64_t a, uint64_t b) { return std::min(kSizeCap, a + b); }

// What the node holds by itself: one for the node, one per value, and the
// vertices it makes.
uint64_t OwnSize(const TagSceneNode& node) {
  // nOwnSize is the rule's own count, such as the vertices a solid makes.
  uint64_t n = 1 + node.pRule->nOwnSize;
  for (const TagFieldValue& v : node.Fields) n += uint64_t(v.nValues);
  return n;
}

// Size, shapes drawn and depth of the graph under a node reached nLevel
// levels down; false past a bound. Each node is measured once; recursion
// stops at the nesting bound.
bool Measure(TagSceneNode& node, int nLevel, TagWhy& why) {
  auto levels = [] { return "annidamento oltre " + std::to_string(KX_MAX_SCENE_NESTING) + " livelli"; };
  if (nLevel > KX_MAX_SCENE_NESTING) return why.Refuse(node.nAt, levels());
  // The totals are computed only on the first visit. Later visits reuse them but still add them to
  // each parent, so a child of size 10 used twice in one group adds 20.
  if (!node.bMeasured) {
    uint64_t nSize = OwnSize(node), nShapes = node.pRule->bShape ? 1 : 0;
    int nDepth = 0;
    for (TagSceneNode* pChild : node.Children) {
      if (!Measure(*pChild, nLevel + 1, why)) return false;
      nSize = CapAdd(nSize, pChild->nSize);
      nShapes = CapAdd(nShapes, pChild->nShapes);
      nDepth = std::max(nDepth, pChild->nDepth);
    }
    node.nSize = nSize;
    node.nShapes = nShapes;
    node.nDepth = nDepth + 1;
    node.bMeasured = true;
  }
  // Tested on every visit, so it is refused at the first node whose total passes the limit.
  if (node.nSize > uint64_t(KX_MAX_MODEL_SIZE))
    return why.Refuse(node.nAt, "dimensione oltre " + std::to_string(KX_MAX_MODEL_SIZE) +
                                    " (nodi, valori e vertici, ogni parte condivisa contata per ogni via)");
  // A measured node is not descended again, so its depth is tested here against the level it is
  // reached at now: reached at level 3 with depth 5, it spans levels 3 to 7.
  if (nLevel - 1 + node.nDepth > KX_MAX_SCENE_NESTING) return why.Refuse(node.nAt, levels());
  return true;
}

// The line and column (from 1, in bytes) of a place in the text; a line ends
// at a line feed, a carriage return, or both together.
void Place(const uint8_t* pText, size_t nAt, int& nLine, int& nColumn) {
  nLine = 1;
  size_t nLineStart = 0;
  for (size_t i = 0; i < nAt; ++i) {
    if (pText[i] == '\r' && i + 1 < nAt && pText[i + 1] == '\n') ++i;
    if (pText[i] == '\n' || pText[i] == '\r') {
      ++nLine;
      nLineStart = i + 1;
    }
  }
  nColumn = int(nAt - nLineStart) + 1;
}

SoNode* ReadChecked(const uint8_t* pText, size_t nLen, TagWhy& why, TagModelWork& work) {
  // No refusal is recorded here; ReadSceneText reports an empty Rule as empty text.
  if (!pText || nLen == 0) return nullptr;
  // No text holds a NUL byte; in a first line that is no header the library
  // reads on past it into the model ("#In\0ventor ..." reads "ventor" as a node).
  if (const void* pNul = memchr(pText, 0, nLen)) {
    why.Refuse(size_t(static_cast<const uint8_t*>(pNul) - pText), "byte nullo nel testo");
    return nullptr;
  }
  TSceneParser parser(pText, nLen, why);
  TagSceneNode* pRoot = parser.Parse();
  if (!pRoot) return nullptr;
  // Measured before anything is made: a node shared a million times is refused unmade.
  const bool bMeasured = Measure(*pRoot, 1, why);
  // The counts go to work even when measuring failed, so the caller sees how far reading got.
  const std::vector<TagSceneNode*>& nodes = parser.Completed();
  work.nNodes = nodes.size();
  work.nSize = pRoot->nSize;
  work.nShapes = pRoot->nShapes;
  if (!bMeasured) return nullptr;
  bool bOk = true;
  // Built in completion order so every child exists before its group. The first failure stops the
  // loop; Refuse yields false into bOk.
  for (size_t i = 0; bOk && i < nodes.size(); ++i)
    if (!(nodes[i]->pBuilt = MakeNode(*nodes[i]))) {
      const char* pType = nodes[i]->pRule->pType;
      // Tells apart a type the library has not registered from one it has but could not build with
      // these fields.
      bOk = why.Refuse(nodes[i]->nAt, SoType::fromName(pType).isBad()
                                          ? std::string("tipo non registrato nella libreria: ") + pType
                                          : std::string("la libreria non crea ") + pType + " con questi campi");
    }
  std::vector<TagFillTriangle> faces;
  TagDrawState state;
  // The draw state collects the triangles drawn into faces.
  state.pFaces = &faces;
  if (bOk) bOk = Walk(*pRoot, state, 0, work, why);
  if (bOk) {
    double dWeights[KX_FILL_CLASSES];
    FillWeights(dWeights);
    const TagViewFill fill = ViewFill(faces, dWeights, KX_VIEW_FILL_STEPS);
    work.dLayers = fill.Total();
    // One count per fill class, placed from ckFillOpaque on.
    for (int i = 0; i < KX_FILL_CLASSES; ++i) work.Count[ckFillOpaque + i] = fill.Layers[i];
    for (int q = 0; q < KX_QUALITIES; ++q) {
      work.dFrameMs[q] = FrameMs(work.Count, q);
      work.dFirstFrameMs[q] = FirstFrameMs(work.Count, q);
    }
    // An empty result means the counts are within budget.
    std::string over = OverBudget(work.Count, "");
    if (!over.empty()) bOk = why.Refuse(pRoot->nAt, std::move(over));
  }
  if (work.bKeepFaces) work.Faces = std::move(faces);
  // The reader's references go; a graph handed over keeps its root alive.
  SoNode* pNode = bOk ? pRoot->pBuilt : nullptr;
  // The extra reference keeps the root alive through the loop below, which drops MakeNode's
  // reference from every node. Children stay alive through their groups' references. unrefNoDelete
  // then returns the root to count 0 without freeing it. On failure nothing is kept, so everything
  // made is freed.
  if (pNode) pNode->ref();
  for (TagSceneNode* p : nodes)
    if (p->pBuilt) p->pBuilt->unref();
  if (pNode) pNode->unrefNoDelete();
  return pNode;
}

}  // namespace

SoNode* ReadSceneText(const uint8_t* pText, size_t nLen, TagSceneRefusal* pWhy, TagModelWork* pWork) {
  TagWhy why;
  TagModelWork work;
  // Only the flag is taken from the caller; the whole work record is copied back afterwards, even
  // on refusal.
  work.bKeepFaces = pWork && pWork->bKeepFaces;
  SoNode* pNode = ReadChecked(pText, nLen, why, work);
  if (pWork) *pWork = work;
  if (!pNode && pWhy) {
    pWhy->Rule = why.Rule.empty() ? "testo vuoto" : why.Rule;
    // The place is clamped to the text's length before being turned into a line and column.
    if (pText) Place(pText, std::min(why.nAt, nLen), pWhy->nLine, pWhy->nColumn);
  }
  return pNode;
}
