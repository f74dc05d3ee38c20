#pragma once
// The whole Firebird client layer.

#include "fb/attachment.h"
#include "fb/blob.h"
#include "fb/blob_filter.h"
#include "fb/charsets.h"
#include "fb/connection_params.h"
#include "fb/error.h"
#include "fb/events.h"
#include "fb/sql_params.h"
#include "fb/kept_statements.h"
#include "fb/statement.h"
#include "fb/statement_cache.h"
#include "fb/transaction.h"
#include "fb/value.h"
