/*
 * Defines the dialog interface's virtual destructor in one translation unit.
 */
#include "QDialogService.h"

QDialogService::~QDialogService() = default;
