#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace common::soap {

// One part of an RPC/encoded SOAP message: an element with text, or with elements inside (a structure
// or an array). Names are local names; `type` is the xsi:type written for it ("xsd:string",
// "ns1:catalogProductCreateEntity"), empty for none.
struct TSoapValue {
  std::string name;
  std::string type;
  std::string text;
  std::vector<TSoapValue> children;
  // Arrays name the type of their items (SOAP-ENC:arrayType).
  std::string item_type;

  // The first child of that name; nullptr when there is none.
  const TSoapValue* Child(std::string_view child_name) const;
  // Its text, empty when there is no such child.
  std::string ChildText(std::string_view child_name) const;
};

TSoapValue Text(std::string name, std::string value);
TSoapValue Int(std::string name, long long value);
TSoapValue Struct(std::string name, std::string type, std::vector<TSoapValue> members);
TSoapValue Array(std::string name, std::string type, std::string item_type, std::vector<TSoapValue> items);

// A fault the service answered instead of a result: SOAP 1.1 gives code, reason (faultstring), actor and
// detail; SOAP 1.2 gives node and role too.
class TSoapFault : public std::runtime_error {
 public:
  TSoapFault(std::string code, std::string detail, std::string actor, std::string reason, std::string node,
             std::string role);
  std::string code, detail, actor, reason, node, role;
};

// A reply that is not a SOAP message.
class TSoapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The request envelope of an operation of the namespace with its parameters, UTF-8.
std::string BuildRequest(std::string_view target_namespace, std::string_view operation,
                         const std::vector<TSoapValue>& params);

// The response element of a reply (its children are the returned parts). A fault raises TSoapFault,
// anything else that is not a SOAP envelope raises TSoapError. Document type declarations are
// refused, so that no entity of the reply is ever expanded.
TSoapValue ParseResponse(std::string_view xml);

// The address of the service that a service description names (its soap:address location).
std::string ServiceLocation(std::string_view wsdl);

}  // namespace common::soap
