// Which of GDAX's REST protocols a client speaks: that of 2018, or that of today's Coinbase
// Exchange (orders placed with a client_oid of our own and no id or created_at, order listings
// with a status and a limit, market data asked for without CB-ACCESS headers). make_api.h maps the
// program's protocol generation onto it.
#pragma once

namespace gdax {

enum class Protocol {
  v2018,
  current,
};

}  // namespace gdax
