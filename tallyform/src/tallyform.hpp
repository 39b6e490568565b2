#pragma once
// The formula language in one include: values and errors, the tokenizer, the
// operator tree, evaluation and the built-in functions.
#include "tallyform/src/function/builtin/builtin_function.hpp"
#include "tallyform/src/token/partial_token.hpp"
#include "tallyform/src/token/token.hpp"
#include "tallyform/src/token/tokenize.hpp"
#include "tallyform/src/tree/build_operator_tree.hpp"
#include "tallyform/src/tree/eval_context.hpp"
#include "tallyform/src/tree/eval_node.hpp"
#include "tallyform/src/tree/nesting_limit.hpp"
#include "tallyform/src/tree/operator.hpp"
#include "tallyform/src/tree/operator_node.hpp"
#include "tallyform/src/value/conversion.hpp"
#include "tallyform/src/value/error.hpp"
#include "tallyform/src/value/value.hpp"
#include "tallyform/src/value/value_format.hpp"
