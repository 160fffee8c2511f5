// The notice a failed action or flow shows: the text of what it threw.
#pragma once

#include <QString>

#include <exception>

// `plain` keeps a refused connection's own description instead of the hint to start the relay.
QString describe(std::exception_ptr failure, bool plain = false);
