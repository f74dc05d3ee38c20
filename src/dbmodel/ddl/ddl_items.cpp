/*
 * Binds the members of each DDL item class to numbered chunks and saves and loads the items
 * through those bindings. Each class has one table that serves both directions: SaveItem wraps the
 * fields in a record with the class's tag, and ReadItemFields hands each chunk found in such a
 * record to its member. A collection creates an item and then calls its LoadFromStream, so the
 * record tags here must agree with the collections' member tags. Copying and text conversion of
 * the shared members sit in TCCollectionItem.
 */
#include "dbmodel/ddl/ddl_items.h"

#include <array>

#include "dbmodel/ddl/item_fields.h"
#include "sql/utf8_text.h"

namespace dbm {
namespace {

template <typename T>
using F = ItemField<T>;
template <typename T>
using Form = typename ItemField<T>::Form;

// Row order is the order of chunks in a saved field and is not the order of the tags: Precision,
// 314, goes out between 305 and 306. Moving a row changes the written files, while loading works
// with any order.
constexpr std::array<F<TCField>, 17> kFieldFields{{
    {311, Form<TCField>::kText, &TCField::Name},
    {312, Form<TCField>::kText, &TCField::Description},
    {313, Form<TCField>::kFlag, &TCField::Generate},
    {301, Form<TCField>::kInt32, &TCField::TypeCode},
    {302, Form<TCField>::kFlag, &TCField::NotNull},
    {303, Form<TCField>::kInt32, &TCField::BlobSubType},
    {304, Form<TCField>::kInt32, &TCField::Length},
    {305, Form<TCField>::kInt32, &TCField::Scale},
    {314, Form<TCField>::kInt32, &TCField::Precision},
    {306, Form<TCField>::kText, &TCField::ComputedBy},
    {307, Form<TCField>::kText, &TCField::Collation},
    {308, Form<TCField>::kText, &TCField::DefaultValue},
    {309, Form<TCField>::kText, &TCField::CharacterSet},
    {310, Form<TCField>::kText, &TCField::DomainName},
    {315, Form<TCField>::kText, &TCField::Check},
    {316, Form<TCField>::kFlag, &TCField::AutoIncrement},
    {317, Form<TCField>::kInt32, &TCField::IdentityKind},
}};

// A domain carries the same type members as a field under tags of its own, so a tag from one table
// means nothing in the other.
constexpr std::array<F<TCDomain>, 13> kDomainFields{{
    {551, Form<TCDomain>::kInt32, &TCDomain::TypeCode},
    {552, Form<TCDomain>::kFlag, &TCDomain::NotNull},
    {553, Form<TCDomain>::kInt32, &TCDomain::BlobSubType},
    {554, Form<TCDomain>::kInt32, &TCDomain::Length},
    {555, Form<TCDomain>::kInt32, &TCDomain::Scale},
    {560, Form<TCDomain>::kInt32, &TCDomain::Precision},
    {556, Form<TCDomain>::kText, &TCDomain::Collation},
    {557, Form<TCDomain>::kText, &TCDomain::DefaultValue},
    {558, Form<TCDomain>::kText, &TCDomain::CharacterSet},
    {559, Form<TCDomain>::kText, &TCDomain::Name},
    {561, Form<TCDomain>::kFlag, &TCDomain::Generate},
    {562, Form<TCDomain>::kText, &TCDomain::Check},
    {563, Form<TCDomain>::kText, &TCDomain::Description},
}};

// Columns takes one chunk per name, so an index on two columns holds tag 453 twice, in column
// order.
constexpr std::array<F<TCIndex>, 7> kIndexFields{{
    {454, Form<TCIndex>::kText, &TCIndex::Name},
    {455, Form<TCIndex>::kText, &TCIndex::Description},
    {456, Form<TCIndex>::kFlag, &TCIndex::Generate},
    {451, Form<TCIndex>::kFlag, &TCIndex::Descending},
    {452, Form<TCIndex>::kFlag, &TCIndex::Unique},
    {457, Form<TCIndex>::kText, &TCIndex::ComputedBy},
    {453, Form<TCIndex>::kTextList, &TCIndex::Columns},
}};

// All the key's own columns are written before the referenced ones, for example 351, 351, 352,
// 352. Nothing in the record ties a column to its counterpart except its place in the list.
constexpr std::array<F<TCKey>, 9> kKeyFields{{
    {357, Form<TCKey>::kText, &TCKey::Name},
    {358, Form<TCKey>::kText, &TCKey::Description},
    {359, Form<TCKey>::kFlag, &TCKey::Generate},
    {353, Form<TCKey>::kText, &TCKey::RefTable},
    {354, Form<TCKey>::kInt32, &TCKey::Kind},
    {355, Form<TCKey>::kInt32, &TCKey::DeleteRule},
    {356, Form<TCKey>::kInt32, &TCKey::UpdateRule},
    {351, Form<TCKey>::kTextList, &TCKey::Columns},
    {352, Form<TCKey>::kTextList, &TCKey::RefColumns},
}};

constexpr std::array<F<TCCheck>, 4> kCheckFields{{
    {502, Form<TCCheck>::kText, &TCCheck::Name},
    {503, Form<TCCheck>::kText, &TCCheck::Description},
    {504, Form<TCCheck>::kFlag, &TCCheck::Generate},
    {501, Form<TCCheck>::kText, &TCCheck::Expression},
}};

// TriggerType is stored with the model's numbering, one below the catalog's; TriggerTypeText adds
// the 1.
constexpr std::array<F<TCTrigger>, 8> kTriggerFields{{
    {406, Form<TCTrigger>::kText, &TCTrigger::Name},
    {407, Form<TCTrigger>::kText, &TCTrigger::Description},
    {408, Form<TCTrigger>::kFlag, &TCTrigger::Generate},
    {401, Form<TCTrigger>::kFlag, &TCTrigger::Active},
    {402, Form<TCTrigger>::kInt32, &TCTrigger::Position},
    {403, Form<TCTrigger>::kText, &TCTrigger::Source},
    {404, Form<TCTrigger>::kText, &TCTrigger::TableName},
    {405, Form<TCTrigger>::kInt32, &TCTrigger::TriggerType},
}};

constexpr std::array<F<TCProcedure>, 4> kProcedureFields{{
    {801, Form<TCProcedure>::kText, &TCProcedure::Name},
    {802, Form<TCProcedure>::kText, &TCProcedure::Source},
    {803, Form<TCProcedure>::kText, &TCProcedure::Description},
    {804, Form<TCProcedure>::kFlag, &TCProcedure::Generate},
}};

// The message is read as it stands: old models hold it in the ANSI code page.
constexpr std::array<F<TCException>, 4> kExceptionFields{{
    {1001, Form<TCException>::kText, &TCException::Name},
    {1002, Form<TCException>::kRawText, &TCException::Message},
    {1003, Form<TCException>::kText, &TCException::Description},
    {1004, Form<TCException>::kFlag, &TCException::Generate},
}};

// StartValue travels as decimal text, which keeps all 64 bits where an Int32 chunk could not.
constexpr std::array<F<TCGenerator>, 4> kGeneratorFields{{
    {1101, Form<TCGenerator>::kText, &TCGenerator::Name},
    {1103, Form<TCGenerator>::kDecimal64, &TCGenerator::StartValue},
    {1102, Form<TCGenerator>::kText, &TCGenerator::Description},
    {1004, Form<TCGenerator>::kFlag, &TCGenerator::Generate},
}};

template <typename T, std::size_t N>
void SaveItem(const T& item, std::int16_t tag, const std::array<F<T>, N>& fields, ModelWriter& out) {
  // The mark ties EndRecord to this BeginRecord, so every chunk written between the two belongs to
  // the item.
  const std::size_t mark = out.BeginRecord(tag);
  // T has to be named: the compiler cannot deduce it from an array where a span is expected, but
  // it converts the array once T is given.
  WriteItemFields<T>(item, fields, out);
  out.EndRecord(mark);
}

}  // namespace

void TCCollectionItem::Assign(const TCCollectionItem& source) {
  // UpperCaseNames is not copied, so the target keeps the option its own collection gave it.
  Generate = source.Generate;
  Description = source.Description;
  Name = source.Name;
}

void TCCollectionItem::ConvertToUTF8() {
  // Only the name and the description are converted here; members of derived classes, such as
  // column lists or sources, are left as they are.
  Name = qvs::AnsiToUTF8Str(Name, false);
  Description = qvs::AnsiToUTF8Str(Description, false);
}

PropValue TCCollectionItem::GetObjectProp(std::string_view property) const {
  return CommonObjectProp(property, Name, GetFormattedName(), Generate, Description);
}

void TCKey::Assign(const TCCollectionItem& source) {
  // The shared members are copied whatever kind of item the source is.
  TCCollectionItem::Assign(source);
  // The pointer form of the cast gives null for an item that is not a key, and the key's own
  // members then stay unchanged.
  if (const auto* key = dynamic_cast<const TCKey*>(&source)) {
    Columns = key->Columns;
    RefColumns = key->RefColumns;
    RefTable = key->RefTable;
    Kind = key->Kind;
    DeleteRule = key->DeleteRule;
    UpdateRule = key->UpdateRule;
  }
}

void TCField::SaveToStream(ModelWriter& out) const {
  // The tag must equal the member tag of TCFields, since loading a collection skips chunks with
  // any other tag. The same holds for each class below and its collection.
  SaveItem(*this, 300, kFieldFields, out);
}
void TCField::LoadFromStream(const ModelReader& in, const Chunk& record) {
  // Members whose chunk is absent from the record keep the value they had before the call.
  ReadItemFields<TCField>(*this, kFieldFields, in, record);
}
void TCDomain::SaveToStream(ModelWriter& out) const {
  SaveItem(*this, 550, kDomainFields, out);
}
void TCDomain::LoadFromStream(const ModelReader& in, const Chunk& record) {
  ReadItemFields<TCDomain>(*this, kDomainFields, in, record);
}
void TCIndex::SaveToStream(ModelWriter& out) const {
  SaveItem(*this, 450, kIndexFields, out);
}
void TCIndex::LoadFromStream(const ModelReader& in, const Chunk& record) {
  // Column names are appended to what the index holds, so load into a fresh item; a second load
  // into the same one would double the list.
  ReadItemFields<TCIndex>(*this, kIndexFields, in, record);
}
void TCKey::SaveToStream(ModelWriter& out) const {
  SaveItem(*this, 350, kKeyFields, out);
}
void TCKey::LoadFromStream(const ModelReader& in, const Chunk& record) {
  // Both column lists grow by appending, so a key also needs to be empty before it is loaded.
  ReadItemFields<TCKey>(*this, kKeyFields, in, record);
}
void TCCheck::SaveToStream(ModelWriter& out) const {
  SaveItem(*this, 500, kCheckFields, out);
}
void TCCheck::LoadFromStream(const ModelReader& in, const Chunk& record) {
  ReadItemFields<TCCheck>(*this, kCheckFields, in, record);
}
void TCTrigger::SaveToStream(ModelWriter& out) const {
  SaveItem(*this, 400, kTriggerFields, out);
}
void TCTrigger::LoadFromStream(const ModelReader& in, const Chunk& record) {
  ReadItemFields<TCTrigger>(*this, kTriggerFields, in, record);
}
void TCProcedure::SaveToStream(ModelWriter& out) const {
  SaveItem(*this, 800, kProcedureFields, out);
}
void TCProcedure::LoadFromStream(const ModelReader& in, const Chunk& record) {
  ReadItemFields<TCProcedure>(*this, kProcedureFields, in, record);
}
void TCException::SaveToStream(ModelWriter& out) const {
  SaveItem(*this, 1000, kExceptionFields, out);
}
void TCException::LoadFromStream(const ModelReader& in, const Chunk& record) {
  // The message arrives through RawText, while the name and the description go through Text.
  ReadItemFields<TCException>(*this, kExceptionFields, in, record);
}
void TCGenerator::SaveToStream(ModelWriter& out) const {
  SaveItem(*this, 1100, kGeneratorFields, out);
}
void TCGenerator::LoadFromStream(const ModelReader& in, const Chunk& record) {
  // A start value that is not a valid 64-bit number loads as 0 and raises no error.
  ReadItemFields<TCGenerator>(*this, kGeneratorFields, in, record);
}

}  // namespace dbm
