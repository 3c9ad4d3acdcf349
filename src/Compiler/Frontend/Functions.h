// Method bodies: the translation of a Sub or Function with its parameters,
// locals and Return into one TAC function (prolog, body, default handler,
// epilogue), and the checks of its signature. The entries the grammar calls
// are declared in ExpressionTranslators.h; this header holds what other
// translators and program assembly use.
#pragma once

class TacBlock;
